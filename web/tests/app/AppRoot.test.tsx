import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import { fails, native } from "../fakeInvoke";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

interface Start {
  hasPassphrase: boolean;
  isLocked: boolean;
  appLock?: boolean;
}

function nativeState({ hasPassphrase, isLocked, appLock = true }: Start) {
  native.reset({
    get_lock_state: { has_passphrase: hasPassphrase, is_locked: isLocked, lockout_until: null },
    get_app_lock_enabled: appLock,
    get_inactivity_timeout: 5,
    get_trusts: [],
    lock_app: null,
    set_passphrase: "Passphrase set successfully",
    get_recovery_codes: ["AAAA-BBBB-CCCC"],
    unlock_app: { success: true, failed_attempts: 0, lockout_seconds: null },
    needs_key_move: false,
  });
}

beforeEach(() => {
  useAppStore.setState(initialAppState);
  window.history.replaceState(null, "", "/");
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

function start() {
  const user = userEvent.setup();
  render(<AppRoot />);
  return user;
}

describe("AppRoot", () => {
  it("shows the loading screen until the reading is done", async () => {
    nativeState({ hasPassphrase: true, isLocked: true });
    let answer!: (value: unknown) => void;
    native.set("get_lock_state", () => new Promise((resolve) => (answer = resolve)));
    start();
    expect(screen.getByText("Loading...")).toBeInTheDocument();
    answer({ has_passphrase: true, is_locked: true, lockout_until: null });
    expect(await screen.findByRole("heading", { name: "Vellacorde Locked" })).toBeInTheDocument();
    expect(screen.queryByText("Loading...")).not.toBeInTheDocument();
  });

  it.each(["get_lock_state", "get_app_lock_enabled", "get_inactivity_timeout"])(
    "never offers the setup after a failed %s; Retry reads again",
    async (failing) => {
      nativeState({ hasPassphrase: true, isLocked: true });
      native.set(failing, fails("database is locked"));
      const user = start();

      expect(await screen.findByRole("button", { name: "Retry" })).toBeInTheDocument();
      expect(screen.getByRole("alert")).toHaveTextContent("database is locked");
      expect(screen.queryByRole("heading", { name: "Secure Your Vellacorde" })).not.toBeInTheDocument();
      expect(screen.queryByLabelText("Confirm Passphrase")).not.toBeInTheDocument();

      nativeState({ hasPassphrase: true, isLocked: true });
      await user.click(screen.getByRole("button", { name: "Retry" }));
      expect(await screen.findByRole("heading", { name: "Vellacorde Locked" })).toBeInTheDocument();
      expect(screen.queryByRole("heading", { name: "Secure Your Vellacorde" })).not.toBeInTheDocument();
    },
  );

  it("a retry that finds no passphrase opens the setup", async () => {
    nativeState({ hasPassphrase: false, isLocked: true });
    native.set("get_lock_state", fails("database is locked"));
    const user = start();
    await user.click(await screen.findByRole("button", { name: "Retry" }));
    native.set("get_lock_state", { has_passphrase: false, is_locked: true, lockout_until: null });
    await user.click(await screen.findByRole("button", { name: "Retry" }));
    expect(await screen.findByRole("heading", { name: "Secure Your Vellacorde" })).toBeInTheDocument();
  });

  it("first start goes from the loading screen straight to the setup, never through the routes", async () => {
    nativeState({ hasPassphrase: false, isLocked: false });
    start();
    expect(await screen.findByRole("heading", { name: "Secure Your Vellacorde" })).toBeInTheDocument();
    expect(native.names()).toEqual(["get_lock_state", "get_app_lock_enabled", "get_inactivity_timeout"]);
  });

  it("first start: setup, codes, then the lock screen, then the routes", async () => {
    nativeState({ hasPassphrase: false, isLocked: false });
    const user = start();
    await user.type(await screen.findByLabelText("Passphrase"), "abcdefg1!");
    await user.type(screen.getByLabelText("Confirm Passphrase"), "abcdefg1!{Enter}");
    // The setup stays up over the codes though the app is now locked with a passphrase.
    await user.click(await screen.findByRole("button", { name: "Close" }));

    await user.type(await screen.findByLabelText("Passphrase"), "abcdefg1!{Enter}");
    expect(await screen.findByRole("heading", { name: "Dashboard", level: 1 })).toBeInTheDocument();
    expect(native.argsOf("unlock_app")).toEqual([{ passphrase: "abcdefg1!" }]);
  });

  it("the lock screen opens the recovery flow, and its cancel comes back", async () => {
    nativeState({ hasPassphrase: true, isLocked: true });
    const user = start();
    await user.click(await screen.findByRole("button", { name: "Forgot passphrase?" }));
    expect(screen.getByRole("heading", { name: "Recover Access" })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Back to Lock Screen" }));
    expect(screen.getByRole("heading", { name: "Vellacorde Locked" })).toBeInTheDocument();
  });

  it("the header's Lock button brings the lock screen back", async () => {
    nativeState({ hasPassphrase: true, isLocked: false });
    const user = start();
    const lockButton = await screen.findByRole("button", { name: "Lock" });
    expect(lockButton).toHaveAttribute("title", "Lock App");
    await user.click(lockButton);
    expect(await screen.findByRole("heading", { name: "Vellacorde Locked" })).toBeInTheDocument();
    expect(native.names()).toContain("lock_app");
  });

  it("with the app lock off, locking calls lock_app but the routes stay", async () => {
    nativeState({ hasPassphrase: true, isLocked: false, appLock: false });
    const user = start();
    expect(await screen.findByRole("heading", { name: "Dashboard", level: 1 })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Lock" }));
    expect(native.names()).toContain("lock_app");
    expect(useAppStore.getState().isLocked).toBe(true);
    expect(screen.getByRole("heading", { name: "Dashboard", level: 1 })).toBeInTheDocument();
  });

  it("with the app lock off but no key for the data, the lock screen shows until an unlock", async () => {
    nativeState({ hasPassphrase: true, isLocked: true, appLock: false });
    const user = start();
    await user.type(await screen.findByLabelText("Passphrase"), "abcdefg1!{Enter}");
    expect(await screen.findByRole("heading", { name: "Dashboard", level: 1 })).toBeInTheDocument();
    expect(native.argsOf("unlock_app")).toEqual([{ passphrase: "abcdefg1!" }]);
    // The key is back: the Lock button with the app lock off leaves the routes again.
    await user.click(screen.getByRole("button", { name: "Lock" }));
    expect(screen.getByRole("heading", { name: "Dashboard", level: 1 })).toBeInTheDocument();
  });

  it("the routes' container carries the dark class while dark mode is on", async () => {
    nativeState({ hasPassphrase: true, isLocked: false });
    const user = start();
    const heading = await screen.findByRole("heading", { name: "Dashboard", level: 1 });
    expect(heading.closest(".dark")).toBeNull();
    await user.click(screen.getByRole("button", { name: "Switch to Dark Mode" }));
    expect(heading.closest(".dark")).not.toBeNull();
    await user.click(screen.getByRole("button", { name: "Switch to Light Mode" }));
    expect(heading.closest(".dark")).toBeNull();
  });

  it("the lock screen follows the dark mode too", async () => {
    nativeState({ hasPassphrase: true, isLocked: false });
    const user = start();
    await user.click(await screen.findByRole("button", { name: "Switch to Dark Mode" }));
    await user.click(screen.getByRole("button", { name: "Lock" }));
    const heading = await screen.findByRole("heading", { name: "Vellacorde Locked" });
    expect(heading.closest(".dark")).not.toBeNull();
  });

  describe("data of the older form opened with the keyring's key", () => {
    const MOVED = { success: true, failed_attempts: 0, lockout_seconds: null };
    function olderLockOff() {
      nativeState({ hasPassphrase: true, isLocked: false, appLock: false });
      native.set("needs_key_move", true);
      native.set("move_data_key", MOVED);
    }
    const asked = () => screen.findByRole("heading", { name: "Stronger Protection" });
    const dashboard = () => screen.findByRole("heading", { name: "Dashboard", level: 1 });

    it("asks before the routes draw or read anything; Not now opens them and sends nothing", async () => {
      olderLockOff();
      const user = start();
      expect(await asked()).toBeInTheDocument();
      expect(native.names()).not.toContain("get_trusts");
      await user.click(screen.getByRole("button", { name: "Not now" }));
      expect(await dashboard()).toBeInTheDocument();
      expect(native.names()).not.toContain("move_data_key");
      // Within this start it is not asked again, even across a lock.
      await user.click(screen.getByRole("button", { name: "Lock" }));
      expect(screen.getByRole("heading", { name: "Dashboard", level: 1 })).toBeInTheDocument();
    });

    it("the passphrase moves the data and opens the routes", async () => {
      olderLockOff();
      const user = start();
      await user.type(await screen.findByLabelText("Passphrase"), "abcdefg1!{Enter}");
      expect(await dashboard()).toBeInTheDocument();
      expect(native.argsOf("move_data_key")).toEqual([{ passphrase: "abcdefg1!" }]);
    });

    it.each([
      ["the app lock is on", { hasPassphrase: true, isLocked: true }],
      ["the key is missing", { hasPassphrase: true, isLocked: true, appLock: false }],
      ["no passphrase is set", { hasPassphrase: false, isLocked: false, appLock: false }],
    ])("is never asked while %s", async (_, start_) => {
      nativeState(start_);
      native.set("needs_key_move", true);
      start();
      await screen.findByRole("heading", { name: /Vellacorde Locked|Secure Your Vellacorde/ });
      expect(native.names()).not.toContain("needs_key_move");
    });

    it("opens the recovery flow, whose back button returns to it; a reset ends in the app", async () => {
      olderLockOff();
      native.set("verify_recovery_code", true);
      native.set("reset_passphrase_with_recovery", "Passphrase reset successfully");
      const user = start();
      await user.click(await screen.findByRole("button", { name: "Forgot passphrase?" }));
      await user.click(screen.getByRole("button", { name: "Back to Stronger Protection" }));
      expect(await asked()).toBeInTheDocument();

      await user.click(screen.getByRole("button", { name: "Forgot passphrase?" }));
      await user.type(screen.getByLabelText("Recovery Code"), "AAAABBBBCCCC{Enter}");
      await user.type(await screen.findByLabelText("New Passphrase"), "new pass 1!");
      await user.type(screen.getByLabelText("Confirm New Passphrase"), "new pass 1!{Enter}");
      await user.click(await screen.findByRole("button", { name: "Continue" }));
      expect(await dashboard()).toBeInTheDocument();
      expect(native.names()).not.toContain("move_data_key");
    });

    it("a failed question opens the app as before", async () => {
      olderLockOff();
      native.set("needs_key_move", fails("database is locked"));
      start();
      expect(await dashboard()).toBeInTheDocument();
    });
  });
});
