// The drafts held while the app is locked, by screen key (see drafts.ts). Apart from the hooks
// so that dropping them needs nothing else of the app.
export const heldDrafts = new Map<string, unknown>();

/** Drops every held draft that no screen took back (the user went elsewhere after unlocking). */
export function dropHeldDrafts(): void {
  heldDrafts.clear();
}
