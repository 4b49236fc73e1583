import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import { invokeCommand } from "../../src/core/invokeCommand";
import type { Trust } from "../../src/core/types";
import { fails, native } from "../fakeInvoke";
import { entities } from "../trusts/recordFixtures";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

const store = () => useAppStore.getState();

function trust(id: string, name = id): Trust {
  return {
    id,
    name,
    type: "living",
    state: null,
    created_at: "2026-01-01T00:00:00.000000+00:00",
    updated_at: "2026-01-01T00:00:00.000000+00:00",
    established_date: null,
    effective_date: null,
    terms: null,
    is_draft: true,
    is_encrypted: false,
    trust_settings: null,
    terms_notarized: null,
  };
}

beforeEach(() => {
  useAppStore.setState(initialAppState);
  native.reset();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

describe("initSecurity", () => {
  it.each([
    [7, 7],
    [0, 0],
    [null, 5],
    ["10", 5],
  ])("reads the lock state, the app lock and the timeout %j (→ %j), sent in that order", async (timeout, minutes) => {
    native.reset({
      get_lock_state: { has_passphrase: true, is_locked: false, lockout_until: 1_900_000_000 },
      get_app_lock_enabled: false,
      get_inactivity_timeout: timeout,
      needs_key_move: true,
    });
    await store().initSecurity();
    // Opened by the keyring's key: whether the data waits for the move is asked last.
    expect(native.names()).toEqual([
      "get_lock_state",
      "get_app_lock_enabled",
      "get_inactivity_timeout",
      "needs_key_move",
    ]);
    expect(store()).toMatchObject({
      hasPassphrase: true,
      isLocked: false,
      lockoutUntil: 1_900_000_000,
      appLockEnabled: false,
      keyMovePending: true,
      inactivityTimeout: minutes,
      isInitialized: true,
      initError: null,
    });
  });

  it.each(["get_lock_state", "get_app_lock_enabled", "get_inactivity_timeout"])(
    "a failed %s logs, keeps the initial values and records the failure",
    async (failing) => {
      native.reset({
        get_lock_state: { has_passphrase: true, is_locked: false, lockout_until: null },
        get_app_lock_enabled: false,
        get_inactivity_timeout: 15,
        [failing]: fails("disk I/O error"),
      });
      await store().initSecurity();
      expect(console.error).toHaveBeenCalledWith("Failed to init security:", "disk I/O error");
      expect(store()).toMatchObject({
        hasPassphrase: false,
        isLocked: true,
        appLockEnabled: true,
        inactivityTimeout: 5,
        isInitialized: true,
        initError: "disk I/O error",
      });
    },
  );

  it("reports the first failed reading in order, even when a later one fails sooner", async () => {
    native.reset({
      get_lock_state: () => new Promise((_, reject) => setTimeout(() => reject("database is locked"), 20)),
      get_app_lock_enabled: false,
      get_inactivity_timeout: fails("disk I/O error"),
    });
    await store().initSecurity();
    expect(store()).toMatchObject({ isInitialized: true, initError: "database is locked" });
  });
});

describe("actions send their command and arguments", () => {
  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>, unknown]>([
    ["setPassphrase", () => store().setPassphrase("p4ss!word"), "set_passphrase", { passphrase: "p4ss!word" }, "ok"],
    [
      "unlock",
      () => store().unlock("p4ss!word"),
      "unlock_app",
      { passphrase: "p4ss!word" },
      { success: true, failed_attempts: 0, lockout_seconds: null },
    ],
    [
      "changePassphrase",
      () => store().changePassphrase("old1!pass", "new1!pass"),
      "change_passphrase",
      { currentPassphrase: "old1!pass", newPassphrase: "new1!pass" },
      "ok",
    ],
    ["getRecoveryCodes", () => store().getRecoveryCodes(), "get_recovery_codes", {}, ["A"]],
    [
      "exportUnencryptedBackup",
      () => store().exportUnencryptedBackup("/tmp/out.json"),
      "export_unencrypted_backup",
      { outputPath: "/tmp/out.json" },
      "ok",
    ],
    ["setAppLockEnabled", () => store().setAppLockEnabled(false), "set_app_lock_enabled", { enabled: false }, null],
    ["setInactivityTimeout", () => store().setInactivityTimeout(0), "set_inactivity_timeout", { minutes: 0 }, null],
    ["fetchTrust", () => store().fetchTrust("t1"), "get_trust", { id: "t1" }, trust("t1")],
    ["fetchEntities", () => store().fetchEntities("t1"), "get_entities", { trustId: "t1" }, entities()],
    [
      "createTrust",
      () => store().createTrust("Smith Family Trust", "living", "CA", "2026-02-03"),
      "create_trust",
      { name: "Smith Family Trust", trustType: "living", state: "CA", effectiveDate: "2026-02-03" },
      trust("t9"),
    ],
    [
      "updateTrust",
      () => store().updateTrust("t1", { name: "Renamed", is_draft: false }),
      "update_trust",
      { id: "t1", name: "Renamed", trustType: null, state: null, effectiveDate: null, isDraft: false },
      trust("t1", "Renamed"),
    ],
  ])("%s", async (_, action, name, args, reply) => {
    native.set(name, reply);
    await action();
    expect(native.calls[0]).toEqual({ name, args });
  });

  it("entity changes re-read the trust's entities", async () => {
    native.reset({ create_entity: "e1", update_entity: "e1", delete_entity: null, get_entities: entities() });
    expect(await store().createEntity("grantor", "t1", "Ann", { city: "Reno" })).toBe("e1");
    await store().updateEntity("grantor", "e1", "t1", { city: "Elko" });
    await store().deleteEntity("grantor", "e1", "t1");
    expect(native.calls).toEqual([
      { name: "create_entity", args: { entityType: "grantor", trustId: "t1", name: "Ann", data: { city: "Reno" } } },
      { name: "get_entities", args: { trustId: "t1" } },
      { name: "update_entity", args: { entityType: "grantor", id: "e1", trustId: "t1", data: { city: "Elko" } } },
      { name: "get_entities", args: { trustId: "t1" } },
      { name: "delete_entity", args: { entityType: "grantor", id: "e1", trustId: "t1" } },
      { name: "get_entities", args: { trustId: "t1" } },
    ]);
    expect(store().isLoading).toBe(false);
  });
});

describe("state changes", () => {
  afterEach(() => vi.useRealTimers());

  it("a failed unlock with a lock-out sets its end from the current second", async () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-05-01T12:00:00.700Z"));
    native.set("unlock_app", { success: false, failed_attempts: 3, lockout_seconds: 300 });
    const reply = await store().unlock("wrong");
    expect(reply).toEqual({ success: false, failed_attempts: 3, lockout_seconds: 300 });
    expect(store()).toMatchObject({ isLocked: true, lockoutUntil: Date.parse("2026-05-01T12:00:00Z") / 1000 + 300 });

    native.set("unlock_app", { success: true, failed_attempts: 0, lockout_seconds: null });
    await store().unlock("right");
    expect(store()).toMatchObject({ isLocked: false, lockoutUntil: null });
  });

  it("a failed unlock without a lock-out leaves the lock-out end alone", async () => {
    native.set("unlock_app", { success: false, failed_attempts: 1, lockout_seconds: null });
    await store().unlock("wrong");
    expect(store().lockoutUntil).toBeNull();
  });

  it("setPassphrase marks a passphrase and locks; a refusal is passed on and changes nothing", async () => {
    native.set("set_passphrase", fails("A passphrase is already set"));
    await expect(store().setPassphrase("abcdefg1!")).rejects.toBe("A passphrase is already set");
    expect(store()).toMatchObject({ hasPassphrase: false, isLoading: false });
    native.set("set_passphrase", "Passphrase set successfully");
    useAppStore.setState({ isLocked: false });
    await store().setPassphrase("abcdefg1!");
    expect(store()).toMatchObject({ hasPassphrase: true, isLocked: true, isLoading: false });
  });

  it("switching the app lock off also unlocks; a refused switch keeps the old values", async () => {
    native.set("set_app_lock_enabled", fails("Application is locked"));
    await expect(store().setAppLockEnabled(false)).rejects.toBe("Application is locked");
    expect(console.error).toHaveBeenCalledWith("Failed to set app lock enabled:", "Application is locked");
    expect(store()).toMatchObject({ appLockEnabled: true, isLocked: true });

    native.set("set_app_lock_enabled", null);
    await store().setAppLockEnabled(false);
    expect(store()).toMatchObject({ appLockEnabled: false, isLocked: false });
    await store().setAppLockEnabled(true);
    expect(store()).toMatchObject({ appLockEnabled: true, isLocked: false });
  });

  it("a refused timeout keeps the old one", async () => {
    native.set("set_inactivity_timeout", fails("bad"));
    await expect(store().setInactivityTimeout(10)).rejects.toBe("bad");
    expect(store().inactivityTimeout).toBe(5);
    native.set("set_inactivity_timeout", null);
    await store().setInactivityTimeout(10);
    expect(store().inactivityTimeout).toBe(10);
  });

  it("trust reads and changes keep the old data on failure", async () => {
    native.set("get_trusts", [trust("a"), trust("b")]);
    await store().fetchTrusts();
    native.set("get_trusts", fails("Application is locked"));
    await store().fetchTrusts();
    expect(store().trusts.map((t) => t.id)).toEqual(["a", "b"]);

    native.set("update_trust", trust("b", "Renamed"));
    await store().updateTrust("b", { name: "Renamed" });
    expect(store().trusts.map((t) => t.name)).toEqual(["a", "Renamed"]);
    expect(store().currentTrust?.name).toBe("Renamed");

    native.set("create_trust", trust("c"));
    expect((await store().createTrust("c", "living", null, null)).id).toBe("c");
    expect(store().trusts.map((t) => t.id)).toEqual(["a", "b", "c"]);

    native.set("delete_trust", fails("FOREIGN KEY constraint failed"));
    await store().deleteTrust("a");
    expect(store().trusts).toHaveLength(3);
    expect(native.names().at(-1)).toBe("delete_trust");
    expect(store().isLoading).toBe(false);
  });

  it("a deleted trust leaves no old copy behind for its detail page", async () => {
    const entities = {
      trust: trust("a"),
      beneficiaries: [],
      trustees: [],
      grantors: [],
      representatives: [],
      trust_protectors: [],
      assets: [],
      documents: [],
      meeting_minutes: [],
    };
    useAppStore.setState({ trusts: [trust("a"), trust("b")], currentTrust: trust("a"), currentEntities: entities });
    native.set("delete_trust", null);
    native.set("get_trusts", [trust("b")]);
    await store().deleteTrust("a");
    expect(store().currentTrust).toBeNull();
    expect(store().currentEntities).toBeNull();
    expect(store().trusts.map((t) => t.id)).toEqual(["b"]);
  });

  it("toggles the sidebar and the dark mode", () => {
    store().toggleSidebar();
    store().toggleDarkMode();
    expect(store()).toMatchObject({ sidebarCollapsed: true, isDarkMode: true });
    store().toggleDarkMode();
    expect(store().isDarkMode).toBe(false);
  });
});

describe("lock", () => {
  it("writes every pending edit before it locks", async () => {
    let release!: () => void;
    native.reset({
      save_terms: () => new Promise<null>((resolve) => (release = () => resolve(null))),
      lock_app: null,
    });
    useAppStore.setState({ isLocked: false });
    const unregister = store().registerFlusher(() => invokeCommand("save_terms", { terms: "pending" }));
    try {
      const locking = store().lock();
      await new Promise((resolve) => setTimeout(resolve, 0));
      // The flusher's write is out and unanswered: the lock waits for it.
      expect(native.names()).toEqual(["save_terms"]);
      release();
      await locking;
      expect(native.calls).toEqual([
        { name: "save_terms", args: { terms: "pending" } },
        { name: "lock_app", args: {} },
      ]);
      expect(store().isLocked).toBe(true);
    } finally {
      unregister();
    }
  });

  it("an unregistered flusher is not run", async () => {
    native.reset({ lock_app: null });
    const flush = vi.fn();
    store().registerFlusher(flush)();
    await store().lock();
    expect(flush).not.toHaveBeenCalled();
    expect(native.names()).toEqual(["lock_app"]);
  });

  it("a failed lock logs and leaves the state", async () => {
    native.reset({ lock_app: fails("poisoned lock: another task failed inside") });
    useAppStore.setState({ isLocked: false });
    await store().lock();
    expect(console.error).toHaveBeenCalledWith("Failed to lock app:", "poisoned lock: another task failed inside");
    expect(store().isLocked).toBe(false);
  });
});
