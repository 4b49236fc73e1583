// A re-read of a trust's records answers with new objects for every record, changed or not.
// The detail page draws one memoised card per record, so a record equal to the one of the same
// id read before keeps that object: after one write only the changed card is drawn again. The
// lists themselves stay new on every read, as the asset links are read again with them.
import { shallow } from "zustand/shallow";
import type { EntityResponse } from "../types";

/** The re-read `next`, with each of its records equal to one in `previous` replaced by that one. */
export function keepUnchangedRecords(previous: EntityResponse | null, next: EntityResponse): EntityResponse {
  if (previous === null || typeof next !== "object" || next === null) return next;
  const before = previous as unknown as Record<string, unknown>;
  const merged: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(next)) {
    const old = before[key];
    merged[key] = Array.isArray(old) && Array.isArray(value) ? keepUnchangedList(old, value) : value;
  }
  return merged as unknown as EntityResponse;
}

/** `records` without the record of that id, in whichever list it is. */
export function withoutRecord(records: EntityResponse, id: string): EntityResponse {
  const lists = Object.entries(records).map(([key, value]) => [
    key,
    Array.isArray(value) ? value.filter((record) => idOf(record) !== id) : value,
  ]);
  return Object.fromEntries(lists) as EntityResponse;
}

function keepUnchangedList(before: readonly unknown[], after: readonly unknown[]): unknown[] {
  const byId = new Map(before.map((record) => [idOf(record), record]));
  return after.map((record) => {
    const old = byId.get(idOf(record));
    return old !== undefined && shallow(old, record) ? old : record;
  });
}

function idOf(record: unknown): unknown {
  return typeof record === "object" && record !== null ? (record as { id?: unknown }).id : undefined;
}
