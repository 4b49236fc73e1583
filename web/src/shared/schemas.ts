// Form schemas of the party, asset, document, meeting and tax id forms. Only the rules and
// their messages matter to the forms: each form shows the first message per field.
import * as z from "zod/mini";
import "./zodLocale";
import { isValidUsState } from "./states";

const optionalText = z.optional(z.string());

const emailFormat = z.email();

const nameField = z
  .string({ error: "Name is required" })
  .check(z.minLength(1, "Name is required"), z.minLength(2, "Name must be at least 2 characters"));

function digitCount(text: string): number {
  return text.replace(/\D/g, "").length;
}

export const personBaseFields = {
  name: nameField,
  email: optionalText.check(z.refine((v) => !v || emailFormat.safeParse(v).success, "Invalid email address")),
  phone: optionalText.check(
    z.refine(
      (v) => !v || (digitCount(v) >= 10 && digitCount(v) <= 15),
      "Phone must be 10-15 digits (include country code for non-US numbers)",
    ),
  ),
  address: optionalText,
  city: optionalText,
  state: optionalText.check(
    z.refine((v) => !v || isValidUsState(v), "Must be a valid US state (2-letter code, abbreviation, or full name)"),
  ),
  zip: optionalText.check(
    z.refine((v) => !v || /^(exempt|\d{5}(-\d{4})?)$/i.test(v), 'Must be 5-digit ZIP, ZIP+4 format, or "exempt"'),
  ),
};

export const grantorSchema = z.object({
  ...personBaseFields,
  conditions: optionalText,
});

export const TRUSTEE_ROLES = ["primary", "successor", "co_trustee"] as const;

export const trusteeSchema = z.object({
  ...personBaseFields,
  role: z.enum(TRUSTEE_ROLES, { error: "Role must be primary, successor, or co-trustee" }),
  compensation: optionalText,
  successor_for: optionalText,
});

export const beneficiarySchema = z.object({
  ...personBaseFields,
  relationship: optionalText,
  percentage: z.optional(
    z.nullable(
      z.number().check(z.gte(0, "Percentage cannot be negative"), z.lte(100, "Percentage cannot exceed 100")),
    ),
  ),
  is_primary: z.optional(z.boolean()),
  conditions: optionalText,
  date_of_birth: optionalText,
});

export const representativeSchema = z.object({
  ...personBaseFields,
  authority: optionalText,
});

export const trustProtectorSchema = z.object({
  ...personBaseFields,
  powers: optionalText,
  conditions: optionalText,
});

export const assetSchema = z.object({
  name: nameField,
  type: z.string({ error: "Asset type is required" }).check(z.minLength(1, "Asset type is required")),
  description: optionalText,
  value: z.optional(z.nullable(z.number().check(z.gte(0, "Value cannot be negative")))),
  account_number: optionalText,
  institution: optionalText,
  location: optionalText,
  allocated_to: z.optional(z.nullable(z.string())),
  notes: optionalText,
});

export const documentSchema = z.object({
  name: z
    .string({ error: "Document name is required" })
    .check(z.minLength(1, "Document name is required"), z.minLength(2, "Name must be at least 2 characters")),
  type: optionalText,
  is_notarized: z.optional(z.boolean()),
});

const voteCount = z.optional(z.nullable(z.number().check(z.int("Must be a whole number"), z.gte(0, "Cannot be negative"))));

export const meetingMinuteSchema = z.object({
  meeting_date: z.string({ error: "Meeting date is required" }).check(z.minLength(1, "Meeting date is required")),
  meeting_name: optionalText,
  meeting_time: optionalText,
  meeting_type: optionalText,
  location: optionalText,
  attendees: optionalText,
  agenda: optionalText,
  discussion: optionalText,
  decisions: optionalText,
  votes_for: voteCount,
  votes_against: voteCount,
  votes_abstain: voteCount,
  action_items: optionalText,
  next_meeting_date: optionalText,
  conducted_by: optionalText,
  notes: optionalText,
});

const TAX_ID_PATTERNS = { ein: /^\d{2}-\d{7}$/, ssn: /^\d{3}-\d{2}-\d{4}$/ } as const;

export const taxIdSchema = z
  .object({
    type: z.enum(["ein", "ssn"], { error: "Select EIN or SSN" }),
    value: z.string({ error: "Tax ID is required" }).check(z.minLength(1, "Tax ID is required")),
  })
  .check(
    z.superRefine((entry, ctx) => {
      const pattern = TAX_ID_PATTERNS[entry.type];
      if (pattern && !pattern.test(entry.value)) {
        ctx.addIssue({
          code: "custom",
          path: ["value"],
          message: "Invalid format (EIN: XX-XXXXXXX, SSN: XXX-XX-XXXX)",
        });
      }
    }),
  );

export type FieldErrors = Record<string, string>;

/** The first message per field; an empty object when the values pass. */
export function fieldErrors(schema: z.ZodMiniType, values: unknown): FieldErrors {
  const result = schema.safeParse(values);
  const errors: FieldErrors = {};
  if (result.success) return errors;
  for (const issue of result.error.issues) {
    const field = issue.path.length > 0 ? String(issue.path[0]) : "";
    if (!(field in errors)) errors[field] = issue.message;
  }
  return errors;
}
