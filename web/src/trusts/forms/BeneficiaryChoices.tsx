// The beneficiaries an asset is allocated to: one check box each.
import { memo, useId } from "react";
import type { Beneficiary } from "../../core/types";
import type { AssetValues } from "../kinds/asset";
import type { FieldContext, FormApi } from "../kinds/descriptor";
import { CheckboxField } from "./fields";

/** Redrawn only when the list or the ticked ids change. */
const BeneficiaryChoices = memo(function BeneficiaryChoices({
  beneficiaries,
  linked,
  set,
}: {
  beneficiaries: Beneficiary[];
  linked: string[];
  set: FormApi<AssetValues>["set"];
}) {
  const groupId = useId();
  const toggleLink = (id: string, tick: boolean) => {
    const rest = linked.filter((x) => x !== id);
    set("linked_beneficiaries", tick ? [...rest, id] : rest);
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
            label={`${b.name}${b.is_primary === true ? "" : " (Contingent)"}`}
            checked={linked.includes(b.id)}
            onChange={(tick) => toggleLink(b.id, tick)}
          />
        ))}
      </div>
    </div>
  );
});

export function BeneficiaryLinks({ form, beneficiaries }: FieldContext<AssetValues>) {
  if (beneficiaries.length === 0) return null;
  return <BeneficiaryChoices beneficiaries={beneficiaries} linked={form.values.linked_beneficiaries} set={form.set} />;
}
