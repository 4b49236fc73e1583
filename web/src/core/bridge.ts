// The page's one road to the native half: a named command with a JSON argument object,
// answered with the decoded JSON reply or rejected with the native error text, unchanged.

interface IpcHandler {
  postMessage(message: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, IpcHandler | undefined> };
  }
}

const HANDLER = "ipc";

/**
 * A native failure whose code the page acts on (for instance a backup that needs its own
 * passphrase). It reads as its text wherever a failure is shown, like every other failure.
 */
export class CommandFailure {
  constructor(
    readonly code: string,
    readonly text: string,
  ) {}
  toString(): string {
    return this.text;
  }
}

/**
 * The native half sends such a failure as "\u001e" code "\u001e" text; every other failure is
 * its bare text.
 */
export function readFailure(message: string): string | CommandFailure {
  if (message.startsWith("\u001e")) {
    const end = message.indexOf("\u001e", 1);
    if (end > 1) return new CommandFailure(message.slice(1, end), message.slice(end + 1));
  }
  return message;
}

/** The code of a failure the page acts on; null for any other failure. */
export function failureCode(failure: unknown): string | null {
  return failure instanceof CommandFailure ? failure.code : null;
}

export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.[HANDLER];
  if (!handler) {
    throw "The native command bridge is not available";
  }
  let reply: unknown;
  try {
    reply = await handler.postMessage({ cmd, args });
  } catch (e) {
    // WebKit wraps the native error text in an Error; callers get the bare text (or, for the
    // failures the page acts on, a CommandFailure that reads as it).
    throw readFailure(e instanceof Error ? e.message : String(e));
  }
  return JSON.parse(String(reply)) as T;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

// The chosen path (a list of paths with `multiple`), or null when the user cancels.
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke("plugin:dialog|open", { options });
}

export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke("plugin:dialog|save", { options });
}
