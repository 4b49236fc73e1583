import * as z from "zod/mini";
import type { Trustee } from "../../core/types";
import { SuccessorChoice } from "../forms/SuccessorField";
import { optionalText, personKind, personSchema, type ContactValues } from "./person";
import { textOf, textOrNull } from "./values";

export interface TrusteeValues extends ContactValues {
  role: string;
  compensation: string;
  /** The id of the primary trustee a successor succeeds. */
  successor_for: string;
}

export const TRUSTEE_ROLE_OPTIONS = [
  { value: "primary", label: "Primary" },
  { value: "successor", label: "Successor" },
  { value: "co_trustee", label: "Co-Trustee" },
] as const;

export const TRUSTEE_ROLES = ["primary", "successor", "co_trustee"] as const;

const checks = {
  role: z.enum(TRUSTEE_ROLES, { error: "Role must be primary, successor, or co-trustee" }),
  compensation: optionalText,
  successor_for: optionalText,
};

export const trusteeSchema = personSchema(checks);

/** Who manages the trust: a primary trustee, a successor to one, or a co-trustee. */
export const trusteeKind = personKind<TrusteeValues, Trustee>({
  list: { icon: "🛡️", title: "Trustees", addLabel: "+ Add trustee", onOverview: true },
  checks,
  initial: { role: "primary", compensation: "", successor_for: "" },
  fill: (record) => ({
    role: textOf(record, "role") || "primary",
    compensation: textOf(record, "compensation"),
    successor_for: textOf(record, "successor_for"),
  }),
  fields: [
    { control: "select", key: "role", label: "Role", options: TRUSTEE_ROLE_OPTIONS },
    {
      control: "textarea",
      key: "compensation",
      label: "Compensation",
      placeholder: "e.g., Reasonable compensation per state law, or $X per year...",
    },
    {
      control: "custom",
      Component: SuccessorChoice,
      keys: ["successor_for"],
      shownWhen: { key: "role", is: (role) => role === "successor" },
    },
  ],
  data: (v) => ({
    role: v.role,
    compensation: textOrNull(v.compensation),
    successor_for: textOrNull(v.successor_for),
  }),
  rows: [
    {
      line: (t) =>
        t.role && `Role: ${t.role.replace("_", " ")}${t.compensation ? ` | Compensation: ${t.compensation}` : ""}`,
    },
  ],
});
