import type { TrustProtector } from "../../core/types";
import { trustProtectorSchema } from "../../shared/schemas";
import { personKind, type ContactValues } from "./person";
import { absentIfEmpty, textOf, textOrNull } from "./values";

export interface TrustProtectorValues extends ContactValues {
  powers: string;
  conditions: string;
}

export const trustProtectorKind = personKind<TrustProtectorValues, TrustProtector>({
  tab: "trust_protectors",
  entityType: "trust_protector",
  tabCard: { icon: "🔒", title: "Trust Protectors" },
  addLabel: "+ Add trust_protector",
  schema: trustProtectorSchema,
  initial: { powers: "", conditions: "" },
  fill: (record) => ({ powers: textOf(record, "powers"), conditions: textOf(record, "conditions") }),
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
  checked: (v) => ({ powers: absentIfEmpty(v.powers), conditions: absentIfEmpty(v.conditions) }),
  data: (v) => ({ powers: textOrNull(v.powers), conditions: textOrNull(v.conditions) }),
  rows: [
    { line: (p) => p.powers && `Powers: ${p.powers}` },
    { line: (p) => p.conditions && `Conditions: ${p.conditions}` },
  ],
});
