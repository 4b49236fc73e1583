import type { Trustee } from "../../core/types";
import { trusteeSchema } from "../../shared/schemas";
import { SuccessorChoice } from "../forms/SuccessorField";
import { personKind, type ContactValues } from "./person";
import { absentIfEmpty, textOf, textOrNull } from "./values";

export interface TrusteeValues extends ContactValues {
  role: string;
  compensation: string;
  /** The id of the primary trustee a successor succeeds. */
  successorFor: string;
}

export const TRUSTEE_ROLE_OPTIONS = [
  { value: "primary", label: "Primary" },
  { value: "successor", label: "Successor" },
  { value: "co_trustee", label: "Co-Trustee" },
] as const;

/** Who manages the trust: a primary trustee, a successor to one, or a co-trustee. */
export const trusteeKind = personKind<TrusteeValues, Trustee>({
  entityType: "trustee",
  list: { icon: "🛡️", title: "Trustees", addLabel: "+ Add trustee" },
  initial: { role: "primary", compensation: "", successorFor: "" },
  fill: (record) => ({
    role: textOf(record, "role") || "primary",
    compensation: textOf(record, "compensation"),
    successorFor: textOf(record, "successor_for"),
  }),
  fields: [
    { control: "select", key: "role", label: "Role", options: TRUSTEE_ROLE_OPTIONS },
    {
      control: "textarea",
      key: "compensation",
      label: "Compensation",
      placeholder: "e.g., Reasonable compensation per state law, or $X per year...",
    },
    { control: "custom", Component: SuccessorChoice, when: (v) => v.role === "successor" },
  ],
  schema: trusteeSchema,
  checked: (v) => ({
    role: v.role,
    compensation: absentIfEmpty(v.compensation),
    successor_for: absentIfEmpty(v.successorFor),
  }),
  data: (v) => ({
    role: v.role,
    compensation: textOrNull(v.compensation),
    successor_for: textOrNull(v.successorFor),
  }),
  rows: [
    {
      line: (t) =>
        t.role && `Role: ${t.role.replace("_", " ")}${t.compensation ? ` | Compensation: ${t.compensation}` : ""}`,
    },
  ],
});
