import type { TrustProtector } from "../../core/types";
import { trustProtectorSchema } from "../../shared/schemas";
import type { EntityRecord } from "../entityTabs";
import { personKind, type ContactValues } from "./person";
import { absentIfEmpty, textOf, textOrNull } from "./values";

export interface TrustProtectorValues extends ContactValues {
  powers: string;
  conditions: string;
}

/** Powers and conditions as the form keeps them. */
export const powersAndConditions = {
  initial: { powers: "", conditions: "" },
  fill: (record: EntityRecord) => ({ powers: textOf(record, "powers"), conditions: textOf(record, "conditions") }),
};

/** Powers and conditions as they are sent. */
export function powersData(v: TrustProtectorValues) {
  return { powers: textOrNull(v.powers), conditions: textOrNull(v.conditions) };
}

/** Who oversees the trustees, with powers that may wait on conditions. */
export const trustProtectorKind = personKind<TrustProtectorValues, TrustProtector>({
  entityType: "trust_protector",
  list: { icon: "🔒", title: "Trust Protectors", addLabel: "+ Add trust_protector" },
  ...powersAndConditions,
  fields: [
    {
      control: "textarea",
      key: "powers",
      label: "Powers",
      placeholder: "e.g., Remove trustees, veto distributions, amend terms...",
    },
    {
      control: "textarea",
      key: "conditions",
      label: "Conditions",
      placeholder: "e.g., Powers activate only after grantor's incapacity...",
    },
  ],
  schema: trustProtectorSchema,
  checked: (v) => ({ powers: absentIfEmpty(v.powers), conditions: absentIfEmpty(v.conditions) }),
  data: powersData,
  rows: [
    { line: (p) => p.powers && `Powers: ${p.powers}` },
    { line: (p) => p.conditions && `Conditions: ${p.conditions}` },
  ],
});
