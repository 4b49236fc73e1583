// The tax id's schema, and the first message per field of any form schema (each record
// kind's schema stands in its kind file). Only the rules and their messages matter to the
// forms: each form shows the first message per field.
import * as z from "zod/mini";
import "./zodLocale";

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
