// Fields of the five person kinds: the shared contact block, then the kind's own fields.
import { memo, useMemo } from "react";
import type { Trustee } from "../../core/types";
import { PHONE_MASK } from "../../shared/MaskedInput";
import type { EntityTab } from "../entityTabs";
import { CheckboxField, InputField, SelectField, stateOptions, TextAreaField } from "./fields";
import type { FormApi } from "./formApi";

const ROLE_OPTIONS = [
  { value: "primary", label: "Primary" },
  { value: "successor", label: "Successor" },
  { value: "co_trustee", label: "Co-Trustee" },
];

/** The primary trustee a successor succeeds; its options are built once per trustee list. */
const SuccessorField = memo(function SuccessorField({
  value,
  trustees,
  editingId,
  set,
}: {
  value: string;
  trustees: Trustee[];
  editingId: string | null;
  set: FormApi["set"];
}) {
  const options = useMemo(
    () => [
      { value: "", label: "-- Select primary trustee --" },
      ...trustees
        .filter((t) => t.role === "primary" && t.id !== editingId)
        .map((t) => ({ value: t.id, label: t.name })),
    ],
    [trustees, editingId],
  );
  return (
    <SelectField
      label="Succeeds (Primary Trustee)"
      value={value}
      onChange={(x) => set("successorFor", x)}
      options={options}
    />
  );
});

interface PersonFieldsProps {
  form: FormApi;
  tab: EntityTab;
  trustees: Trustee[];
  editingId: string | null;
}

export function PersonFields({ form, tab, trustees, editingId }: PersonFieldsProps) {
  const { values: v, errors: e, set } = form;
  return (
    <>
      <InputField
        label="Name *"
        placeholder="Full name"
        value={v.name}
        error={e.name}
        onChange={(x) => set("name", x, "name")}
      />
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
        <InputField
          label="Email"
          type="email"
          placeholder="name@example.com"
          value={v.email}
          error={e.email}
          onChange={(x) => set("email", x, "email")}
        />
        <InputField
          label="Phone"
          type="tel"
          mask={PHONE_MASK}
          placeholder="(555) 123-4567"
          value={v.phone}
          error={e.phone}
          onChange={(x) => set("phone", x, "phone")}
        />
      </div>
      <InputField
        label="Address"
        placeholder="Street address"
        value={v.address}
        error={e.address}
        onChange={(x) => set("address", x, "address")}
      />
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-3">
        <InputField label="City" value={v.city} error={e.city} onChange={(x) => set("city", x, "city")} />
        <SelectField
          label="State"
          value={v.state}
          error={e.state}
          options={stateOptions("Select state", v.state)}
          onChange={(x) => set("state", x, "state")}
        />
        <InputField label="ZIP" value={v.zip} error={e.zip} onChange={(x) => set("zip", x, "zip")} />
      </div>

      {tab === "trust_protectors" && (
        <>
          <TextAreaField
            label="Powers"
            placeholder="e.g., Remove trustees, veto distributions, amend terms..."
            value={v.powers}
            onChange={(x) => set("powers", x)}
          />
          <TextAreaField
            label="Conditions"
            placeholder="e.g., Powers activate only after grantor's incapacity..."
            value={v.conditions}
            onChange={(x) => set("conditions", x)}
          />
        </>
      )}

      {tab === "representatives" && (
        <TextAreaField
          label="Authority / Powers"
          placeholder="e.g., Sign documents, manage assets, make distributions..."
          value={v.authority}
          invalid={Boolean(e.authority)}
          onChange={(x) => set("authority", x)}
        />
      )}

      {tab === "beneficiaries" && (
        <>
          <CheckboxField
            label="Primary Beneficiary"
            note="(uncheck for contingent)"
            checked={v.isPrimary}
            onChange={(x) => set("isPrimary", x)}
          />
          <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
            <InputField
              label="Relationship"
              placeholder="e.g., Spouse, Child"
              value={v.relationship}
              error={e.relationship}
              onChange={(x) => set("relationship", x, "relationship")}
            />
            <InputField
              label="Percentage"
              inputMode="decimal"
              value={v.percentage}
              error={e.percentage}
              onChange={(x) => set("percentage", x, "percentage")}
            />
          </div>
          {!v.isPrimary && (
            <TextAreaField
              label="Conditions (contingent)"
              placeholder="e.g., Upon reaching age 25, or surviving the grantor..."
              value={v.conditions}
              onChange={(x) => set("conditions", x)}
            />
          )}
        </>
      )}

      {tab === "trustees" && (
        <>
          <SelectField label="Role" value={v.role} options={ROLE_OPTIONS} onChange={(x) => set("role", x)} />
          <TextAreaField
            label="Compensation"
            placeholder="e.g., Reasonable compensation per state law, or $X per year..."
            value={v.compensation}
            onChange={(x) => set("compensation", x)}
          />
          {v.role === "successor" && (
            <SuccessorField value={v.successorFor} trustees={trustees} editingId={editingId} set={set} />
          )}
        </>
      )}
    </>
  );
}
