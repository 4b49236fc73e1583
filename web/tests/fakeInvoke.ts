// A fake native half for screen and store tests: a table of command name → reply (or a
// handler of the arguments; a thrown text or rejected promise is a native failure) that
// records every call. The two file dialogs are the entries "dialog:open" and "dialog:save".
//
//   vi.mock("../../src/core/invokeCommand", async (original) =>
//     (await import("../fakeInvoke")).fakeInvokeModule(await original()));
//   beforeEach(() => native.reset({ get_lock_state: {...} }));

export type Reply = unknown | ((args: Record<string, unknown>) => unknown);

export interface Call {
  name: string;
  args: Record<string, unknown>;
}

/** Wraps a text as a native failure reply in a table. */
export function fails(text: string): (args: Record<string, unknown>) => never {
  return () => {
    throw text;
  };
}

export const native = {
  calls: [] as Call[],
  table: {} as Record<string, Reply>,
  reset(table: Record<string, Reply> = {}) {
    this.calls = [];
    this.table = { ...table };
  },
  set(name: string, reply: Reply) {
    this.table[name] = reply;
  },
  /** The names of the calls so far, in order. */
  names(): string[] {
    return this.calls.map((call) => call.name);
  },
  /** The argument objects of every call of one name. */
  argsOf(name: string): Record<string, unknown>[] {
    return this.calls.filter((call) => call.name === name).map((call) => call.args);
  },
  async call(name: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ name, args });
    if (!(name in this.table)) throw `Command ${name} not found`;
    const reply = this.table[name];
    return typeof reply === "function" ? await (reply as (a: Record<string, unknown>) => unknown)(args) : reply;
  },
};

export function fakeInvokeModule<M extends object>(original: M) {
  return {
    ...original,
    invokeCommand: (name: string, args: Record<string, unknown> = {}) => native.call(name, args),
    openDialog: (options: Record<string, unknown>) => native.call("dialog:open", options),
    saveDialog: (options: Record<string, unknown>) => native.call("dialog:save", options),
  };
}
