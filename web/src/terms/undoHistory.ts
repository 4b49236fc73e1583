// The variable editor's own undo history. The engine's undo cannot be used: the editor draws
// its lines and badges itself, and the engine's record of its own edits no longer matches
// what is shown (a badge removed by Backspace never came back). The history keeps whole
// texts: each entry is the text before one step, and a run of typing (or of deleting) with
// no pause longer than GROUP_PAUSE_MS is one step, so only the first key of a run reads the
// text.

export const GROUP_PAUSE_MS = 1000;
/** Steps kept; older ones are forgotten. */
export const HISTORY_LIMIT = 100;

export interface UndoHistory {
  /** The texts before each step, oldest first. */
  past: string[];
  /** The texts undone, the most recently undone last. */
  future: string[];
  /** The kind of the running step (typing, deleting) that the next edit of that kind joins. */
  runKind: string | null;
  runAt: number;
}

export function createUndoHistory(): UndoHistory {
  return { past: [], future: [], runKind: null, runAt: 0 };
}

/** Forgets every step: the text now shown is where undo stops. */
export function resetUndoHistory(history: UndoHistory): void {
  history.past = [];
  history.future = [];
  history.runKind = null;
}

/** The kinds of edit that join a running step of the same kind. */
const GROUPED = new Set(["insertText", "insertCompositionText", "deleteContentBackward", "deleteContentForward"]);

/**
 * To be called just before an edit changes the text. `kind` is the edit's input type;
 * `textNow` reads the text as it is before the edit (called only when a step begins).
 */
export function beforeEdit(history: UndoHistory, kind: string, now: number, textNow: () => string): void {
  history.future = [];
  const joins = GROUPED.has(kind) && history.runKind === kind && now - history.runAt <= GROUP_PAUSE_MS;
  history.runKind = GROUPED.has(kind) ? kind : null;
  history.runAt = now;
  if (joins) return;
  const text = textNow();
  if (history.past.at(-1) === text) return;
  history.past.push(text);
  if (history.past.length > HISTORY_LIMIT) history.past.shift();
}

/** The text to show for undo, given the text shown now; null when there is nothing to undo. */
export function undo(history: UndoHistory, current: string): string | null {
  history.runKind = null;
  // An edit that changed nothing (Backspace at the very start) left its text behind.
  while (history.past.at(-1) === current) history.past.pop();
  const text = history.past.pop();
  if (text === undefined) return null;
  history.future.push(current);
  return text;
}

/** The text to show for redo, given the text shown now; null when nothing was undone. */
export function redo(history: UndoHistory, current: string): string | null {
  history.runKind = null;
  const text = history.future.pop();
  if (text === undefined) return null;
  history.past.push(current);
  return text;
}

/**
 * Where the caret goes when `to` replaces `from`: just after the part that changed, so that
 * undoing a deletion puts the caret after what came back.
 */
export function caretAfterChange(from: string, to: string): number {
  let start = 0;
  const shorter = Math.min(from.length, to.length);
  while (start < shorter && from[start] === to[start]) start += 1;
  let end = 0;
  while (end < shorter - start && from[from.length - 1 - end] === to[to.length - 1 - end]) end += 1;
  return to.length - end;
}
