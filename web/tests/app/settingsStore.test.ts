import { afterEach, describe, expect, it, vi } from "vitest";

const KEY = "vellacorde-settings";

// The store reads local storage once, when its module loads: each case loads it afresh.
async function loadStore() {
  vi.resetModules();
  return (await import("../../src/core/settingsStore")).useSettingsStore;
}

const realStorage = Object.getOwnPropertyDescriptor(window, "localStorage")!;

function replaceLocalStorage(descriptor: PropertyDescriptor) {
  Object.defineProperty(window, "localStorage", { configurable: true, ...descriptor });
}

afterEach(() => {
  Object.defineProperty(window, "localStorage", realStorage);
});

describe("SettingsStore", () => {
  it("writes nothing before the first change, then the exact stored form at every change", async () => {
    const store = await loadStore();
    expect(store.getState()).toMatchObject({ darkMode: false, autoSave: true });
    expect(localStorage.getItem(KEY)).toBeNull();

    store.getState().toggleAutoSave();
    expect(localStorage.getItem(KEY)).toBe('{"state":{"darkMode":false,"autoSave":false},"version":0}');
    store.getState().toggleAutoSave();
    expect(localStorage.getItem(KEY)).toBe('{"state":{"darkMode":false,"autoSave":true},"version":0}');
  });

  it.each([
    ['{"state":{"autoSave":false},"version":0}', false, false],
    ['{"state":{"darkMode":true,"autoSave":false},"version":0}', true, false],
    ['{"state":{"autoSave":false},"version":1}', false, true], // no migration: initial values
    ["{not json", false, true],
    ["null", false, true],
    ['"text"', false, true],
    ['{"state":null,"version":0}', false, true],
    ['{"state":{"autoSave":"no","darkMode":1},"version":0}', false, true],
  ])("starts from the stored text %s", async (stored, darkMode, autoSave) => {
    localStorage.setItem(KEY, stored);
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const store = await loadStore();
    expect(store.getState()).toMatchObject({ darkMode, autoSave });
    store.getState().toggleAutoSave();
    expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual({ state: { darkMode, autoSave: !autoSave }, version: 0 });
  });

  it("logs a stored version without migration", async () => {
    localStorage.setItem(KEY, '{"state":{"autoSave":false},"version":1}');
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    await loadStore();
    expect(error).toHaveBeenCalled();
  });

  it("works in memory when local storage cannot be used", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    replaceLocalStorage({
      get() {
        throw new DOMException("The operation is insecure.", "SecurityError");
      },
    });
    const store = await loadStore();
    expect(store.getState().autoSave).toBe(true);
    store.getState().toggleAutoSave();
    expect(store.getState().autoSave).toBe(false);
  });

  it("keeps working in memory when reading and writing are refused", async () => {
    const refuse = () => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    };
    replaceLocalStorage({ value: { getItem: refuse, setItem: refuse, removeItem: refuse } });
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const store = await loadStore();
    expect(store.getState().autoSave).toBe(true);
    expect(() => store.getState().toggleAutoSave()).not.toThrow();
    expect(store.getState().autoSave).toBe(false);
  });
});
