// Small conversions between the form's texts, the values checked, the data sent and the
// records read back, shared by the kinds.
import { numberMessage, readNumberText } from "../../shared/numberText";
import type { EntityRecord } from "../entityTabs";

/**
 * The number in a number field's text; an empty entry is 0. Only for texts that passed
 * `numberErrors`: one that states no number never reaches the data sent.
 */
export function readNumber(text: string): number {
  return readNumberText(text) ?? 0;
}

/** "Enter a number" under each listed number field whose text states no number. */
export function numberErrors<V>(
  fields: readonly (readonly [keyof V, string])[] | undefined,
  values: V,
): Record<string, string> {
  const errors: Record<string, string> = {};
  for (const [key, name] of fields ?? []) {
    const message = numberMessage(values[key] as string);
    if (message) errors[name] = message;
  }
  return errors;
}

/** Sent: an empty text is null. */
export function textOrNull(text: string): string | null {
  return text === "" ? null : text;
}

/** Checked: an empty text is absent. */
export function absentIfEmpty(text: string): string | undefined {
  return text === "" ? undefined : text;
}

/** Checked: a number that reads as 0 is absent. */
export function absentIfZero(text: string): number | undefined {
  const n = readNumber(text);
  return n === 0 ? undefined : n;
}

export function nullIfZero(text: string): number | null {
  const n = readNumber(text);
  return n === 0 ? null : n;
}

function field(record: EntityRecord, key: string): unknown {
  return (record as unknown as Record<string, unknown>)[key];
}

/** A record's text member, or "" when it is null or not text. */
export function textOf(record: EntityRecord, key: string): string {
  const value = field(record, key);
  return typeof value === "string" ? value : "";
}

/** A stored number as the text of its field; "0" when there is none. */
export function numberText(value: unknown): string {
  return typeof value === "number" && Number.isFinite(value) ? String(value) : "0";
}
