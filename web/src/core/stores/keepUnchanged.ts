// A re-read of a trust's records answers with new objects for every record, changed or not.
// The detail page draws one memoised card per record, so the records (and lists) that did not
// change keep the objects they had: after one write only the changed card is drawn again.
import { shallow } from "zustand/shallow";
import type { EntityResponse } from "../types";

interface Identified {
  id: string;
}

/** `after`, with every record equal to the one of the same id in `before` replaced by that one. */
export function keepUnchangedList<T extends Identified>(before: readonly T[], after: readonly T[]): readonly T[] {
  const byId = new Map(before.map((record) => [record.id, record]));
  let same = before.length === after.length;
  const kept = after.map((record, index) => {
    const old = byId.get(record.id);
    const chosen = old !== undefined && shallow(old, record) ? old : record;
    if (chosen !== before[index]) same = false;
    return chosen;
  });
  return same ? before : kept;
}

/** The re-read `next`, keeping from `previous` every list, record and the trust that did not change. */
export function keepUnchangedRecords(previous: EntityResponse | null, next: EntityResponse): EntityResponse {
  if (previous === null || typeof next !== "object" || next === null) return next;
  const before = previous as unknown as Record<string, unknown>;
  const after = next as unknown as Record<string, unknown>;
  let same = Object.keys(before).length === Object.keys(after).length;
  const merged: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(after)) {
    const old = before[key];
    let chosen = value;
    if (Array.isArray(old) && Array.isArray(value)) chosen = keepUnchangedList(old, value);
    else if (shallow(old, value)) chosen = old;
    if (chosen !== old) same = false;
    merged[key] = chosen;
  }
  return same ? previous : (merged as unknown as EntityResponse);
}
