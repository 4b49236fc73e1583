// Small conversions between the form's texts, the values checked, the data sent and the
// records read back, shared by the kinds.
import { dateMessage } from "../../shared/dateText";
import { numberMessage, readNumberText } from "../../shared/numberText";
import { timeMessage } from "../../shared/timeText";
import type { EntityRecord } from "../entityTabs";
import type { FieldSpec, KindDescriptor } from "./descriptor";

/**
 * The number in a number field's text; an empty entry is 0. Only for texts that passed
 * `numberErrors`: one that states no number never reaches the data sent.
 */
export function readNumber(text: string): number {
  return readNumberText(text) ?? 0;
}

type FieldList<V> = readonly (keyof V & string)[] | undefined;

/** The message `check` gives each listed field's text, by field; fields it passes are left out. */
function fieldErrors<V>(
  fields: FieldList<V>,
  values: V,
  check: (text: string) => string | undefined,
): Record<string, string> {
  const errors: Record<string, string> = {};
  for (const key of fields ?? []) {
    const message = check(values[key] as string);
    if (message) errors[key] = message;
  }
  return errors;
}

/** "Enter a number" under each listed number field whose text states no number. */
export function numberErrors<V>(fields: FieldList<V>, values: V): Record<string, string> {
  return fieldErrors(fields, values, numberMessage);
}

/** "Enter a date as MM/DD/YYYY" under each listed date field that holds no date yet. */
export function dateErrors<V>(fields: FieldList<V>, values: V): Record<string, string> {
  return fieldErrors(fields, values, dateMessage);
}

/**
 * "Enter a time as HH:MM AM or PM" under each listed time field that holds no time yet and no
 * longer shows its stored time; each field comes with the key of that stored time.
 */
export function timeErrors<V>(
  fields: readonly (readonly [keyof V & string, keyof V & string])[] | undefined,
  values: V,
): Record<string, string> {
  const errors: Record<string, string> = {};
  for (const [key, stored] of fields ?? []) {
    const message = timeMessage(values[key] as string, values[stored] as string);
    if (message) errors[key] = message;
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

/** Calls `visit` with the values each field shows, and whether the field is shown now. */
function walkFields<V>(
  fields: readonly FieldSpec<V>[],
  values: V,
  shown: boolean,
  visit: (key: string, shown: boolean) => void,
) {
  for (const field of fields) {
    const here = shown && (field.when?.(values) ?? true);
    switch (field.control) {
      case "row":
      case "group":
        walkFields(field.fields, values, here, visit);
        break;
      case "custom":
        for (const key of field.keys) visit(key, here);
        break;
      default:
        visit(field.key, here);
    }
  }
}

/** The values that only fields the form does not show now hold (a choice hid them). */
export function hiddenKeys<V>(fields: readonly FieldSpec<V>[], values: V): Set<string> {
  const shown = new Set<string>();
  const hidden = new Set<string>();
  walkFields(fields, values, true, (key, isShown) => (isShown ? shown : hidden).add(key));
  for (const key of shown) hidden.delete(key);
  return hidden;
}

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- the values are read only by the kind's own functions
type Kind = KindDescriptor<any, EntityRecord>;

/**
 * The data object sent for the form's values. What a hidden field holds is sent as null:
 * a successor trustee made primary no longer succeeds anyone, and an account number typed
 * before the type became real estate is not stored (an update clears it).
 */
export function sentData(kind: Kind, values: Record<string, unknown>, now: Date): Record<string, unknown> {
  const data = kind.data(values, now);
  for (const key of hiddenKeys(kind.fields, values)) {
    if (key in data) data[key] = null;
  }
  return data;
}

/** The values the schema checks: empty texts, zero numbers and hidden fields count as absent. */
export function checkedValues(kind: Kind, values: Record<string, unknown>): Record<string, unknown> {
  const hidden = hiddenKeys(kind.fields, values);
  const numbers: readonly string[] = kind.numberFields ?? [];
  const checked: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(values)) {
    if (hidden.has(key)) continue;
    if (typeof value !== "string") checked[key] = value;
    else checked[key] = numbers.includes(key) ? absentIfZero(value) : absentIfEmpty(value);
  }
  return checked;
}

/**
 * create_entity takes each member under its column's name where the record's key differs
 * (an asset's or a document's type); update_entity takes the record's keys.
 */
const CREATE_NAMES: Readonly<Record<string, string>> = { asset_type: "type", doc_type: "type" };

export function createData(data: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(data).map(([key, value]) => [CREATE_NAMES[key] ?? key, value]));
}
