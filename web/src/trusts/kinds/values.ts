// Small conversions between the form's texts, the values checked, the data sent and the
// records read back, shared by the kinds.
import { utcDate } from "../../core/invokeCommand";
import { dateMessage } from "../../shared/dateText";
import { numberMessage, readNumberText } from "../../shared/numberText";
import { timeMessage } from "../../shared/timeText";
import type { EntityRecord } from "../entityTabs";
import type { FieldSpec, KindDescriptor, ShownWhen } from "./descriptor";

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

/** Whether a field is there for these values. */
export function isShown<V>(field: { shownWhen?: ShownWhen<V> }, values: V): boolean {
  const when = field.shownWhen;
  return when === undefined || when.is(values[when.key]);
}

/**
 * Calls `visit` with the values each field shows, whether the field is shown now, and the
 * values whose choices decide that (the field's own and those of the fields around it).
 */
function walkFields<V>(
  fields: readonly FieldSpec<V>[],
  values: V,
  shown: boolean,
  deciding: readonly string[],
  visit: (key: string, shown: boolean, deciding: readonly string[]) => void,
) {
  for (const field of fields) {
    const here = shown && isShown(field, values);
    const by = field.shownWhen ? [...deciding, field.shownWhen.key] : deciding;
    switch (field.control) {
      case "row":
      case "group":
        walkFields(field.fields, values, here, by, visit);
        break;
      case "custom":
        for (const key of field.keys) visit(key, here, by);
        break;
      default:
        visit(field.key, here, by);
    }
  }
}

/**
 * The values that only fields the form does not show now hold (a choice hid them), each with
 * the values whose choices hid it.
 */
export function hiddenKeys<V>(fields: readonly FieldSpec<V>[], values: V): Map<string, readonly string[]> {
  const shown = new Set<string>();
  const hidden = new Map<string, string[]>();
  walkFields(fields, values, true, [], (key, isShown, deciding) => {
    if (isShown) shown.add(key);
    else hidden.set(key, [...(hidden.get(key) ?? []), ...deciding]);
  });
  for (const key of shown) hidden.delete(key);
  return hidden;
}

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- the values are read only by the kind's own functions
type Kind = KindDescriptor<any, EntityRecord>;

/**
 * The data object sent for the form's values; `stored` is the record under edit (null when
 * adding). A hidden field is left out of an update while the values that hide it are as the
 * record has them, so that what it holds (from an import, an older release, or a choice made
 * before) stays stored. Once this edit changes one of them, the hidden field is sent as null:
 * a successor trustee made primary no longer succeeds anyone, and an account number typed
 * before the type became real estate is not stored.
 */
export function sentData(
  kind: Kind,
  values: Record<string, unknown>,
  now: Date,
  stored: EntityRecord | null,
): Record<string, unknown> {
  const data = kind.data(values, now, stored);
  const opened: Record<string, unknown> | null = stored ? kind.fill(stored, utcDate(now)) : null;
  const hidden = hiddenKeys(kind.fields, values);
  for (const [key, deciding] of hidden) {
    if (!(key in data)) continue;
    const asStored = opened !== null && deciding.every((d) => Object.is(values[d], opened[d]));
    if (asStored) delete data[key];
    else data[key] = null;
  }
  if (stored === null || opened === null) return data;
  // A stored value the form shows only as its nearest value (a NULL role as "primary", a NULL
  // percentage as 0, a vote count of 0 as empty, a stamp as its day) is not written back as that
  // value by an edit that left its field as the form opened it.
  // A field that a choice of this edit brought into view is sent as the form has it.
  const untouched = kind.data(opened, now, stored);
  const record = stored as unknown as Record<string, unknown>;
  const asOpened = (deciding: readonly string[]) => deciding.every((d) => Object.is(values[d], opened[d]));
  const deciders = new Map<string, readonly string[]>();
  walkFields(kind.fields, values, true, [], (key, _shown, deciding) =>
    deciders.set(key, [...(deciders.get(key) ?? []), ...deciding]),
  );
  for (const key of Object.keys(data)) {
    if (hidden.has(key) || !asOpened(deciders.get(key) ?? [])) continue;
    if (Object.is(data[key], untouched[key]) && !Object.is(data[key], record[key] ?? null)) delete data[key];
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
