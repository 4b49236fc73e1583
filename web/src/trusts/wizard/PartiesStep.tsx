import type { ReactNode } from "react";
import { formatPhone } from "../../shared/masks";
import { US_STATE_OPTIONS } from "../../shared/states";
import {
  emptyBeneficiary,
  emptyParty,
  emptyTrustee,
  TRUSTEE_ROLE_OPTIONS,
  type BeneficiaryEntry,
  type PartyEntry,
  type TrusteeEntry,
  type TrusteeRole,
  type WizardParties,
} from "./wizardModel";

const fieldClass =
  "w-full rounded-md border border-gray-300 bg-white px-3 py-2 text-sm dark:border-gray-600 dark:bg-gray-700";

interface EntryBoxProps<T extends PartyEntry> {
  entry: T;
  groupLabel: string;
  namePlaceholder: string;
  extra?: ReactNode;
  onChange: (changes: Partial<T>) => void;
  onRemove: () => void;
}

function EntryBox<T extends PartyEntry>({
  entry,
  groupLabel,
  namePlaceholder,
  extra,
  onChange,
  onRemove,
}: EntryBoxProps<T>) {
  const change = (changes: Partial<PartyEntry>) => onChange(changes as Partial<T>);
  return (
    <li
      role="group"
      aria-label={groupLabel}
      className="space-y-3 rounded-lg border border-gray-200 p-4 dark:border-gray-700"
    >
      <div className="flex items-center gap-2">
        <input
          type="text"
          value={entry.name}
          onChange={(e) => change({ name: e.target.value })}
          placeholder={namePlaceholder}
          aria-label={namePlaceholder}
          className={`${fieldClass} flex-1`}
        />
        {extra}
        <button
          type="button"
          title="Remove"
          aria-label="Remove"
          onClick={onRemove}
          className="rounded-md px-3 py-2 text-lg leading-none text-red-600 hover:bg-red-50 dark:hover:bg-red-900/30"
        >
          <span aria-hidden="true">×</span>
        </button>
      </div>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
        <input
          type="email"
          value={entry.email}
          // Addresses are kept lower-case and without surrounding blanks while typing.
          onChange={(e) => change({ email: e.target.value.toLowerCase().trim() })}
          placeholder="Email"
          aria-label="Email"
          className={fieldClass}
        />
        <input
          type="tel"
          value={entry.phone}
          maxLength={15}
          onChange={(e) => change({ phone: formatPhone(e.target.value) })}
          placeholder="Phone"
          aria-label="Phone"
          className={fieldClass}
        />
        <input
          type="text"
          value={entry.address}
          onChange={(e) => change({ address: e.target.value })}
          placeholder="Address"
          aria-label="Address"
          className={`${fieldClass} md:col-span-2`}
        />
        <input
          type="text"
          value={entry.city}
          onChange={(e) => change({ city: e.target.value })}
          placeholder="City"
          aria-label="City"
          className={fieldClass}
        />
        <select
          value={entry.state}
          onChange={(e) => change({ state: e.target.value })}
          aria-label="State"
          className={fieldClass}
        >
          <option value="">State</option>
          {US_STATE_OPTIONS.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
        <input
          type="text"
          value={entry.zip}
          onChange={(e) => change({ zip: e.target.value })}
          placeholder="ZIP"
          aria-label="ZIP"
          className={fieldClass}
        />
      </div>
    </li>
  );
}

interface SectionProps<T extends PartyEntry> {
  heading: ReactNode;
  addLabel: string;
  emptyNote: string;
  singular: string;
  namePlaceholder: string;
  entries: T[];
  create: () => T;
  extra?: (entry: T, change: (changes: Partial<T>) => void) => ReactNode;
  onEntries: (entries: T[]) => void;
}

function PartySection<T extends PartyEntry>({
  heading,
  addLabel,
  emptyNote,
  singular,
  namePlaceholder,
  entries,
  create,
  extra,
  onEntries,
}: SectionProps<T>) {
  const update = (key: number, changes: Partial<T>) =>
    onEntries(entries.map((entry) => (entry.key === key ? { ...entry, ...changes } : entry)));

  return (
    <section className="space-y-3">
      <div className="flex items-center justify-between">
        <h3 className="text-lg font-semibold">{heading}</h3>
        <button
          type="button"
          onClick={() => onEntries([...entries, create()])}
          className="text-sm font-medium text-blue-600 hover:underline dark:text-blue-400"
        >
          {addLabel}
        </button>
      </div>
      {entries.length === 0 ? (
        <p className="text-sm text-gray-500 dark:text-gray-400">{emptyNote}</p>
      ) : (
        <ul className="space-y-3">
          {entries.map((entry, index) => {
            const change = (changes: Partial<T>) => update(entry.key, changes);
            return (
              <EntryBox
                key={entry.key}
                entry={entry}
                groupLabel={`${singular} ${index + 1}`}
                namePlaceholder={namePlaceholder}
                extra={extra?.(entry, change)}
                onChange={change}
                onRemove={() => onEntries(entries.filter((e) => e.key !== entry.key))}
              />
            );
          })}
        </ul>
      )}
    </section>
  );
}

interface PartiesStepProps {
  parties: WizardParties;
  onChange: (changes: Partial<WizardParties>) => void;
}

export function PartiesStep({ parties, onChange }: PartiesStepProps) {
  return (
    <div className="space-y-8">
      <PartySection<PartyEntry>
        heading="Grantors"
        addLabel="+ Add Grantor"
        emptyNote="No grantors added"
        singular="Grantor"
        namePlaceholder="Grantor name"
        entries={parties.grantors}
        create={emptyParty}
        onEntries={(grantors) => onChange({ grantors })}
      />
      <PartySection<TrusteeEntry>
        heading="Trustees"
        addLabel="+ Add Trustee"
        emptyNote="No trustees added"
        singular="Trustee"
        namePlaceholder="Trustee name"
        entries={parties.trustees}
        create={emptyTrustee}
        extra={(entry, change) => (
          <select
            value={entry.role}
            onChange={(e) => change({ role: e.target.value as TrusteeRole })}
            aria-label="Role"
            className="rounded-md border border-gray-300 bg-white px-3 py-2 text-sm dark:border-gray-600 dark:bg-gray-700"
          >
            {TRUSTEE_ROLE_OPTIONS.map((option) => (
              <option key={option.value} value={option.value}>
                {option.label}
              </option>
            ))}
          </select>
        )}
        onEntries={(trustees) => onChange({ trustees })}
      />
      <PartySection<BeneficiaryEntry>
        heading="Beneficiaries"
        addLabel="+ Add Beneficiary"
        emptyNote="No beneficiaries added"
        singular="Beneficiary"
        namePlaceholder="Beneficiary name"
        entries={parties.beneficiaries}
        create={emptyBeneficiary}
        extra={(entry, change) => (
          <input
            type="number"
            value={entry.percentage}
            onChange={(e) => change({ percentage: e.target.value })}
            placeholder="%"
            aria-label="%"
            className="w-24 rounded-md border border-gray-300 bg-white px-3 py-2 text-sm dark:border-gray-600 dark:bg-gray-700"
          />
        )}
        onEntries={(beneficiaries) => onChange({ beneficiaries })}
      />
      <PartySection<PartyEntry>
        heading={
          <>
            Trust Protector <span className="text-sm font-normal text-gray-500">(optional)</span>
          </>
        }
        addLabel="+ Add Trust Protector"
        emptyNote="No trust protectors added"
        singular="Trust protector"
        namePlaceholder="Trust protector name"
        entries={parties.trustProtectors}
        create={emptyParty}
        onEntries={(trustProtectors) => onChange({ trustProtectors })}
      />
    </div>
  );
}
