// The one road from the screens to the native half, and the two file dialogs.
import { invoke, open, save, type OpenDialogOptions, type SaveDialogOptions } from "./bridge";

export type { DialogFilter, OpenDialogOptions, SaveDialogOptions } from "./bridge";
export { CommandFailure, failureCode } from "./bridge";

/** Calls a native command; rejects with the native error text, unchanged. */
export function invokeCommand<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(name, args);
}

/** One chosen path, or null when the dialog was closed without a choice. */
export async function openDialog(options: OpenDialogOptions): Promise<string | null> {
  const chosen = await open({ ...options, multiple: false });
  if (Array.isArray(chosen)) return chosen[0] ?? null;
  return chosen;
}

export function saveDialog(options: SaveDialogOptions): Promise<string | null> {
  return save(options);
}

/** Today's date in UTC as YYYY-MM-DD (default file names, new signatures). */
export function utcDate(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}
