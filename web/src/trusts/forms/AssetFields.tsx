// Fields of an asset: type-dependent place or account fields, value, beneficiary links and
// the generated transfer wording with its effective date.
import { memo, useId } from "react";
import type { Beneficiary } from "../../core/types";
import { ACCOUNT_ASSET_TYPES, ASSET_TYPES } from "./entityData";
import { CheckboxField, InputField, inputClass, SelectField, stateOptions, TextAreaField } from "./fields";
import type { FormApi } from "./formApi";

interface AssetFieldsProps {
  form: FormApi;
  beneficiaries: Beneficiary[];
  onGenerateWording: () => void;
}

/** One check box per beneficiary; redrawn only when the list or the ticked ids change. */
const BeneficiaryChoices = memo(function BeneficiaryChoices({
  beneficiaries,
  linked,
  set,
}: {
  beneficiaries: Beneficiary[];
  linked: string[];
  set: FormApi["set"];
}) {
  const groupId = useId();
  const toggleLink = (id: string, tick: boolean) => {
    const rest = linked.filter((x) => x !== id);
    set("linkedBeneficiaries", tick ? [...rest, id] : rest);
  };
  return (
    <div role="group" aria-labelledby={groupId}>
      <p id={groupId} className="mb-1 block text-sm font-medium text-gray-700 dark:text-gray-300">
        Allocated To (Beneficiaries)
      </p>
      <div className="max-h-40 space-y-1 overflow-y-auto rounded-md border border-gray-300 p-2 dark:border-gray-600">
        {beneficiaries.map((b) => (
          <CheckboxField
            key={b.id}
            label={`${b.name}${b.is_primary === false ? " (Contingent)" : ""}`}
            checked={linked.includes(b.id)}
            onChange={(tick) => toggleLink(b.id, tick)}
          />
        ))}
      </div>
    </div>
  );
});

export function AssetFields({ form, beneficiaries, onGenerateWording }: AssetFieldsProps) {
  const { values: v, errors: e, set } = form;
  const wordingId = useId();

  const changeWordingDate = (date: string) => {
    set("wordingDate", date);
    // The generated wording leaves its effective date open; the chosen date fills it once.
    if (v.transferWording && date && v.transferWording.includes("{{EFFECTIVE_DATE}}")) {
      set("transferWording", v.transferWording.replace("{{EFFECTIVE_DATE}}", () => date));
    }
  };

  return (
    <>
      <InputField
        label="Name *"
        placeholder="Full name"
        value={v.name}
        error={e.name}
        onChange={(x) => set("name", x, "name")}
      />
      <SelectField
        label="Asset Type *"
        value={v.assetType}
        error={e.type}
        options={ASSET_TYPES}
        onChange={(x) => set("assetType", x, "type")}
      />
      {v.assetType === "custom" && (
        <InputField
          label="Custom Asset Type *"
          placeholder="e.g., Cryptocurrency, Domain Name, Intellectual Property"
          value={v.customAssetType}
          onChange={(x) => set("customAssetType", x)}
        />
      )}
      {v.assetType === "real_estate" && (
        <>
          <InputField
            label="Property Address"
            placeholder="Street address"
            value={v.address}
            error={e.location}
            onChange={(x) => set("address", x, "location")}
          />
          <div className="grid grid-cols-1 gap-4 sm:grid-cols-3">
            <InputField label="City" placeholder="City" value={v.city} onChange={(x) => set("city", x)} />
            <SelectField
              label="State"
              value={v.state}
              options={stateOptions("State", v.state)}
              onChange={(x) => set("state", x)}
            />
            <InputField label="ZIP" placeholder="ZIP" value={v.zip} onChange={(x) => set("zip", x)} />
          </div>
        </>
      )}
      {ACCOUNT_ASSET_TYPES.includes(v.assetType) && (
        <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
          <InputField
            label="Institution"
            placeholder="Bank/Firm name"
            value={v.institution}
            error={e.institution}
            onChange={(x) => set("institution", x, "institution")}
          />
          <InputField
            label="Account Number"
            value={v.accountNumber}
            error={e.account_number}
            onChange={(x) => set("accountNumber", x, "account_number")}
          />
        </div>
      )}
      {/* A text field: a number input hands over "" for "$1,250.50", which would be stored as 0. */}
      <InputField
        label="Value ($)"
        inputMode="decimal"
        value={v.value}
        error={e.value}
        onChange={(x) => set("value", x, "value")}
      />
      {beneficiaries.length > 0 && (
        <BeneficiaryChoices beneficiaries={beneficiaries} linked={v.linkedBeneficiaries} set={set} />
      )}
      <div>
        <button
          type="button"
          onClick={onGenerateWording}
          className="rounded-md border border-blue-600 px-3 py-1.5 text-sm text-blue-700 hover:bg-blue-50 dark:text-blue-300 dark:hover:bg-gray-700"
        >
          + Generate Transfer Wording
        </button>
      </div>
      {v.transferWording && (
        <div className="space-y-2 rounded-md border border-gray-200 p-3 dark:border-gray-700">
          <div className="flex items-center justify-between">
            <label htmlFor={wordingId} className="text-sm font-medium text-gray-700 dark:text-gray-300">
              Transfer Wording (Editable)
            </label>
            <button
              type="button"
              onClick={() => set("transferWording", "")}
              className="text-sm text-red-600 hover:underline dark:text-red-400"
            >
              ✕ Clear
            </button>
          </div>
          <InputField label="Effective Date" type="date" value={v.wordingDate} onChange={changeWordingDate} />
          <textarea
            id={wordingId}
            rows={3}
            placeholder="Transfer wording will appear here..."
            value={v.transferWording}
            onChange={(event) => set("transferWording", event.target.value)}
            className={inputClass(false)}
          />
        </div>
      )}
      <TextAreaField label="Description / Notes" value={v.description} onChange={(x) => set("description", x)} />
    </>
  );
}
