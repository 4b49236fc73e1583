// The primary trustee a successor succeeds; its options are built once per trustee list.
import { memo, useMemo } from "react";
import type { Trustee } from "../../core/types";
import type { FieldContext, FormApi } from "../kinds/descriptor";
import type { TrusteeValues } from "../kinds/trustee";
import { SelectField } from "./fields";

const SuccessorField = memo(function SuccessorField({
  value,
  trustees,
  editingId,
  set,
}: {
  value: string;
  trustees: Trustee[];
  editingId: string | null;
  set: FormApi<TrusteeValues>["set"];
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
      onChange={(x) => set("successor_for", x)}
      options={options}
    />
  );
});

export function SuccessorChoice({ form, trustees, editingId }: FieldContext<TrusteeValues>) {
  return <SuccessorField value={form.values.successor_for} trustees={trustees} editingId={editingId} set={form.set} />;
}
