import { fieldErrors, taxIdSchema } from "../../shared/schemas";
import type { TaxIdType } from "../../shared/masks";

/** The schema's message for a typed tax id, or null when it passes or nothing is typed. */
export function taxIdMessage(type: TaxIdType, value: string): string | null {
  if (value === "") return null;
  const errors = fieldErrors(taxIdSchema, { type, value });
  return errors.value ?? errors.type ?? null;
}
