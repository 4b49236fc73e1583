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

export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.[HANDLER];
  if (!handler) {
    throw "The native command bridge is not available";
  }
  let reply: unknown;
  try {
    reply = await handler.postMessage({ cmd, args });
  } catch (e) {
    // WebKit wraps the native error text in an Error; callers get the bare text.
    throw e instanceof Error ? e.message : String(e);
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
