// Copies of a set with members added or removed, for state that React compares by identity.

/** The set with the item added when absent, removed when present. */
export function toggled<T>(set: ReadonlySet<T>, item: T): Set<T> {
  const next = new Set(set);
  if (next.has(item)) next.delete(item);
  else next.add(item);
  return next;
}

/** The set with all the items added (present) or removed (not present). */
export function withMembership<T>(set: ReadonlySet<T>, items: Iterable<T>, present: boolean): Set<T> {
  const next = new Set(set);
  for (const item of items) {
    if (present) next.add(item);
    else next.delete(item);
  }
  return next;
}
