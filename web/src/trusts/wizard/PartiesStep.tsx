// The wizard's second step: the grantors, trustees, beneficiaries and trust protectors to
// store with the new trust, each entry with its contact.
import {
  memo,
  useCallback,
  useId,
  useRef,
  type ComponentType,
  type Dispatch,
  type ReactNode,
  type SetStateAction,
} from "react";
import { MaskedInput, PHONE_MASK } from "../../shared/MaskedInput";
import { numberMessage } from "../../shared/numberText";
import { US_STATE_OPTIONS } from "../../shared/states";
import { TRUSTEE_ROLE_OPTIONS } from "../kinds/trustee";
import {
  emptyBeneficiary,
  emptyParty,
  emptyTrustee,
  type BeneficiaryEntry,
  type PartyEntry,
  type PartyKind,
  type TrusteeEntry,
  type TrusteeRole,
  type WizardParties,
} from "./wizardModel";

const fieldClass =
  "w-full rounded-md border border-gray-300 bg-white px-3 py-2 text-sm dark:border-gray-600 dark:bg-gray-700";

type AnyEntry = PartyEntry & Partial<Pick<TrusteeEntry, "role">> & Partial<Pick<BeneficiaryEntry, "percentage">>;
type SetParties = Dispatch<SetStateAction<WizardParties>>;

/** What a kind's own control beside the name gets. */
interface ExtraProps {
  entry: AnyEntry;
  change: (changes: Partial<AnyEntry>) => void;
  /** Show "Enter a number" under a percentage that states no number. */
  checkNumbers: boolean;
  /** The entry's place in its section, from 1. */
  position: number;
}

function RoleChoice({ entry, change }: ExtraProps) {
  return (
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
  );
}

/** The share field's name: what it holds and whose it is, by number until the entry has a name. */
function shareLabel(name: string, position: number): string {
  return `Share of ${name.trim() || `beneficiary ${position}`}, percent`;
}

function PercentageInput({ entry, change, checkNumbers, position }: ExtraProps) {
  const messageId = useId();
  const message = checkNumbers ? numberMessage(entry.percentage ?? "") : undefined;
  return (
    <div className="w-24">
      {/* A text field: a number input hands over "" for "50%", which would be stored as 0. */}
      <input
        type="text"
        inputMode="decimal"
        value={entry.percentage}
        onChange={(e) => change({ percentage: e.target.value })}
        placeholder="%"
        aria-label={shareLabel(entry.name, position)}
        aria-invalid={message ? true : undefined}
        aria-describedby={message ? messageId : undefined}
        className={`w-full rounded-md border bg-white px-3 py-2 text-sm dark:bg-gray-700 ${
          message ? "border-red-500" : "border-gray-300 dark:border-gray-600"
        }`}
      />
      {message && (
        <p id={messageId} className="mt-1 text-xs text-red-600 dark:text-red-400">
          {message}
        </p>
      )}
    </div>
  );
}

/** The contact inputs, labelled by their placeholders. */
function ContactInputs({ entry, change }: Pick<ExtraProps, "entry" | "change">) {
  const text = (key: "address" | "city" | "zip", label: string, className = fieldClass) => (
    <input
      type="text"
      value={entry[key]}
      onChange={(e) => change({ [key]: e.target.value })}
      placeholder={label}
      aria-label={label}
      className={className}
    />
  );
  return (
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
      <MaskedInput
        type="tel"
        value={entry.phone}
        mask={PHONE_MASK}
        onValueChange={(phone) => change({ phone })}
        placeholder="Phone"
        aria-label="Phone"
        className={fieldClass}
      />
      {text("address", "Address", `${fieldClass} md:col-span-2`)}
      {text("city", "City")}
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
      {text("zip", "ZIP")}
    </div>
  );
}

interface EntryBoxProps {
  kind: PartyKind;
  entry: AnyEntry;
  position: number;
  groupLabel: string;
  namePlaceholder: string;
  Extra?: ComponentType<ExtraProps>;
  onChange: (kind: PartyKind, key: number, changes: Partial<AnyEntry>) => void;
  onRemove: (kind: PartyKind, key: number) => void;
  checkNumbers: boolean;
}

// Memoised with stable handlers: a keystroke redraws only the entry being typed in.
const EntryBox = memo(function EntryBox({
  kind,
  entry,
  position,
  groupLabel,
  namePlaceholder,
  Extra,
  onChange,
  onRemove,
  checkNumbers,
}: EntryBoxProps) {
  const change = (changes: Partial<AnyEntry>) => onChange(kind, entry.key, changes);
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
        {Extra && <Extra entry={entry} change={change} checkNumbers={checkNumbers} position={position} />}
        <button
          type="button"
          title="Remove"
          aria-label={`Remove ${groupLabel}`}
          onClick={() => onRemove(kind, entry.key)}
          className="rounded-md px-3 py-2 text-lg leading-none text-red-600 hover:bg-red-50 dark:hover:bg-red-900/30"
        >
          <span aria-hidden="true">×</span>
        </button>
      </div>
      <ContactInputs entry={entry} change={change} />
    </li>
  );
});

interface SectionSpec {
  kind: PartyKind;
  heading: ReactNode;
  addLabel: string;
  emptyNote: string;
  singular: string;
  namePlaceholder: string;
  create: () => AnyEntry;
  Extra?: ComponentType<ExtraProps>;
}

const SECTIONS: SectionSpec[] = [
  {
    kind: "grantors",
    heading: "Grantors",
    addLabel: "+ Add Grantor",
    emptyNote: "No grantors added",
    singular: "Grantor",
    namePlaceholder: "Grantor name",
    create: emptyParty,
  },
  {
    kind: "trustees",
    heading: "Trustees",
    addLabel: "+ Add Trustee",
    emptyNote: "No trustees added",
    singular: "Trustee",
    namePlaceholder: "Trustee name",
    create: emptyTrustee,
    Extra: RoleChoice,
  },
  {
    kind: "beneficiaries",
    heading: "Beneficiaries",
    addLabel: "+ Add Beneficiary",
    emptyNote: "No beneficiaries added",
    singular: "Beneficiary",
    namePlaceholder: "Beneficiary name",
    create: emptyBeneficiary,
    Extra: PercentageInput,
  },
  {
    kind: "trustProtectors",
    heading: (
      <>
        Trust Protector <span className="text-sm font-normal text-gray-500 dark:text-gray-400">(optional)</span>
      </>
    ),
    addLabel: "+ Add Trust Protector",
    emptyNote: "No trust protectors added",
    singular: "Trust protector",
    namePlaceholder: "Trust protector name",
    create: emptyParty,
  },
];

interface PartiesStepProps {
  parties: WizardParties;
  setParties: SetParties;
  checkNumbers?: boolean;
}

export function PartiesStep({ parties, setParties, checkNumbers = false }: PartiesStepProps) {
  const onChange = useCallback(
    (kind: PartyKind, key: number, changes: Partial<AnyEntry>) =>
      setParties((old) => ({
        ...old,
        [kind]: (old[kind] as AnyEntry[]).map((entry) => (entry.key === key ? { ...entry, ...changes } : entry)),
      })),
    [setParties],
  );
  // A removed entry takes its × with it: the focus goes to its section's add button.
  const addButtons = useRef<Partial<Record<PartyKind, HTMLButtonElement | null>>>({});
  const onRemove = useCallback(
    (kind: PartyKind, key: number) => {
      addButtons.current[kind]?.focus();
      setParties((old) => ({ ...old, [kind]: (old[kind] as AnyEntry[]).filter((entry) => entry.key !== key) }));
    },
    [setParties],
  );
  const onAdd = (spec: SectionSpec) =>
    setParties((old) => ({ ...old, [spec.kind]: [...(old[spec.kind] as AnyEntry[]), spec.create()] }));

  return (
    <div className="space-y-8">
      {SECTIONS.map((spec) => {
        const entries = parties[spec.kind] as AnyEntry[];
        return (
          <section key={spec.kind} className="space-y-3">
            <div className="flex items-center justify-between">
              <h3 className="text-lg font-semibold">{spec.heading}</h3>
              <button
                ref={(el) => {
                  addButtons.current[spec.kind] = el;
                }}
                type="button"
                onClick={() => onAdd(spec)}
                className="text-sm font-medium text-blue-600 hover:underline dark:text-blue-400"
              >
                {spec.addLabel}
              </button>
            </div>
            {entries.length === 0 ? (
              <p className="text-sm text-gray-500 dark:text-gray-400">{spec.emptyNote}</p>
            ) : (
              <ul className="space-y-3">
                {entries.map((entry, index) => (
                  <EntryBox
                    key={entry.key}
                    kind={spec.kind}
                    entry={entry}
                    position={index + 1}
                    groupLabel={`${spec.singular} ${index + 1}`}
                    namePlaceholder={spec.namePlaceholder}
                    Extra={spec.Extra}
                    onChange={onChange}
                    onRemove={onRemove}
                    checkNumbers={checkNumbers}
                  />
                ))}
              </ul>
            )}
          </section>
        );
      })}
    </div>
  );
}
