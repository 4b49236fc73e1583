import type { TrustProtector } from "../../core/types";
import { optionalText, personKind, personSchema, type ContactValues } from "./person";
import { textOf, textOrNull } from "./values";

export interface TrustProtectorValues extends ContactValues {
  powers: string;
  conditions: string;
}

const checks = { powers: optionalText, conditions: optionalText };

export const trustProtectorSchema = personSchema(checks);

/** Who oversees the trustees, with powers that may wait on conditions. */
export const trustProtectorKind = personKind<TrustProtectorValues, TrustProtector>({
  list: { icon: "🔒", title: "Trust Protectors", addLabel: "+ Add trust_protector", onOverview: true },
  checks,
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
  data: (v) => ({ powers: textOrNull(v.powers), conditions: textOrNull(v.conditions) }),
  rows: [
    { line: (p) => p.powers && `Powers: ${p.powers}` },
    { line: (p) => p.conditions && `Conditions: ${p.conditions}` },
  ],
});
