import type { Beneficiary } from "../../core/types";
import { beneficiarySchema } from "../../shared/schemas";
import { personKind, type ContactValues } from "./person";
import { absentIfEmpty, absentIfZero, numberText, readNumber, textOf, textOrNull } from "./values";

export interface BeneficiaryValues extends ContactValues {
  relationship: string;
  /** The field's text; an empty entry reads as 0. */
  percentage: string;
  isPrimary: boolean;
  conditions: string;
}

/** Who receives from the trust: primary, or contingent on conditions. */
export const beneficiaryKind = personKind<BeneficiaryValues, Beneficiary>({
  entityType: "beneficiary",
  list: { icon: "👥", title: "Beneficiaries", addLabel: "+ Add Beneficiary" },
  initial: { relationship: "", percentage: "0", isPrimary: true, conditions: "" },
  fill: (record) => ({
    relationship: textOf(record, "relationship"),
    percentage: numberText(record.percentage),
    isPrimary: record.is_primary !== false,
    conditions: textOf(record, "conditions"),
  }),
  fields: [
    { control: "checkbox", key: "isPrimary", label: "Primary Beneficiary", note: "(uncheck for contingent)" },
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
      when: (v) => !v.isPrimary,
    },
  ],
  numberFields: [["percentage", "percentage"]],
  schema: beneficiarySchema,
  checked: (v) => ({
    relationship: absentIfEmpty(v.relationship),
    percentage: absentIfZero(v.percentage),
    is_primary: v.isPrimary,
    conditions: absentIfEmpty(v.conditions),
  }),
  data: (v) => ({
    relationship: textOrNull(v.relationship),
    percentage: readNumber(v.percentage),
    is_primary: v.isPrimary,
    conditions: textOrNull(v.conditions),
  }),
  rows: [
    {
      badge: (b) =>
        b.is_primary === false ? { text: "Contingent", tone: "yellow" } : { text: "Primary", tone: "green" },
    },
    { line: (b) => b.conditions },
  ],
});
