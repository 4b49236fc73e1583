import * as z from "zod/mini";
import type { Beneficiary } from "../../core/types";
import { optionalText, personKind, personSchema, type ContactValues } from "./person";
import { numberText, readNumber, textOf, textOrNull } from "./values";

export interface BeneficiaryValues extends ContactValues {
  relationship: string;
  /** The field's text; an empty entry reads as 0. */
  percentage: string;
  is_primary: boolean;
  conditions: string;
}

const checks = {
  relationship: optionalText,
  percentage: z.optional(
    z.nullable(z.number().check(z.gte(0, "Percentage cannot be negative"), z.lte(100, "Percentage cannot exceed 100"))),
  ),
  is_primary: z.optional(z.boolean()),
  conditions: optionalText,
  date_of_birth: optionalText,
};

export const beneficiarySchema = personSchema(checks);

/** Who receives from the trust: primary, or contingent on conditions. */
export const beneficiaryKind = personKind<BeneficiaryValues, Beneficiary>({
  list: { icon: "👥", title: "Beneficiaries", addLabel: "+ Add Beneficiary", onOverview: true },
  checks,
  initial: { relationship: "", percentage: "0", is_primary: true, conditions: "" },
  fill: (record) => ({
    relationship: textOf(record, "relationship"),
    percentage: numberText(record.percentage),
    // The terms count a beneficiary as primary only when it says so; one that never said
    // (NULL) is contingent there, and so here.
    is_primary: record.is_primary === true,
    conditions: textOf(record, "conditions"),
  }),
  fields: [
    { control: "checkbox", key: "is_primary", label: "Primary Beneficiary", note: "(uncheck for contingent)" },
    {
      control: "row",
      columns: 2,
      fields: [
        {
          control: "input",
          key: "relationship",
          label: "Relationship",
          placeholder: "e.g., Spouse, Child",
          check: "relationship",
        },
        { control: "input", key: "percentage", label: "Percentage", inputMode: "decimal", check: "percentage" },
      ],
    },
    {
      control: "textarea",
      key: "conditions",
      label: "Conditions (contingent)",
      placeholder: "e.g., Upon reaching age 25, or surviving the grantor...",
      shownWhen: { key: "is_primary", is: (primary) => !primary },
    },
  ],
  numberFields: ["percentage"],
  data: (v, stored) => {
    // A record that never said whether it is primary stays so unless the user ticks it.
    const keepsUnset = stored !== null && stored.is_primary == null && !v.is_primary;
    return {
      relationship: textOrNull(v.relationship),
      percentage: readNumber(v.percentage),
      ...(keepsUnset ? {} : { is_primary: v.is_primary }),
      conditions: textOrNull(v.conditions),
    };
  },
  rows: [
    {
      badge: (b) =>
        b.is_primary === true ? { text: "Primary", tone: "green" } : { text: "Contingent", tone: "yellow" },
    },
    { line: (b) => b.conditions },
  ],
});
