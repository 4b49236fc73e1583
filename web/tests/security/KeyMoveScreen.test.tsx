import { act, render, screen } from "@testing-library/react";
import type userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import { KeyMoveScreen } from "../../src/security/KeyMoveScreen";
import { fails, native } from "../fakeInvoke";
import { useFakeClock, useRealClock } from "../fakeTimers";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

const START = new Date("2026-05-01T12:00:00Z");
const START_SECONDS = START.getTime() / 1000;

let user: ReturnType<typeof userEvent.setup>;
beforeEach(() => {
  user = useFakeClock(START);
  useAppStore.setState({
    ...initialAppState,
    hasPassphrase: true,
    isInitialized: true,
    isLocked: false,
    appLockEnabled: false,
    keyMovePending: true,
  });
  native.reset();
});
afterEach(useRealClock);

function show() {
  const onForgotPassphrase = vi.fn();
  render(<KeyMoveScreen onForgotPassphrase={onForgotPassphrase} />);
  return { onForgotPassphrase, field: screen.getByLabelText("Passphrase") };
}

const pending = () => useAppStore.getState().keyMovePending;

describe("KeyMoveScreen", () => {
  it("says why, focuses the field, and offers Not now and the recovery", async () => {
    const { field, onForgotPassphrase } = show();
    expect(screen.getByRole("heading", { name: "Stronger Protection" })).toBeInTheDocument();
    expect(
      screen.getByText(
        "Your data moves to a stronger protection. Enter your passphrase once to finish; it won't be asked again.",
      ),
    ).toBeInTheDocument();
    expect(field).toHaveFocus();
    expect(screen.getByRole("button", { name: "Protect My Data" })).toBeDisabled();
    await user.click(screen.getByRole("button", { name: "Forgot passphrase?" }));
    expect(onForgotPassphrase).toHaveBeenCalledTimes(1);
    await user.click(screen.getByRole("button", { name: "Not now" }));
    expect(pending()).toBe(false);
    expect(native.calls).toEqual([]);
  });

  it("is busy until the reply, and done once the data moved", async () => {
    let answer!: (reply: unknown) => void;
    native.set("move_data_key", () => new Promise((resolve) => (answer = resolve)));
    const { field } = show();
    await user.type(field, "abcdefg1!{Enter}");
    expect(screen.getByRole("button", { name: "Protecting..." })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Not now" })).toBeDisabled();
    expect(field).toHaveValue("");
    await act(async () => answer({ success: true, failed_attempts: 0, lockout_seconds: null }));
    expect(native.argsOf("move_data_key")).toEqual([{ passphrase: "abcdefg1!" }]);
    expect(pending()).toBe(false);
  });

  it("tells a wrong passphrase as the lock screen does and keeps asking", async () => {
    native.set("move_data_key", { success: false, failed_attempts: 2, lockout_seconds: null });
    const { field } = show();
    await user.type(field, "wrong{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent("Incorrect passphrase. 1 attempt remaining.");
    expect(field).toHaveValue("");
    expect(field).toHaveFocus();
    expect(pending()).toBe(true);
  });

  it("counts a lock-out down like the lock screen; Not now stays usable", async () => {
    native.set("move_data_key", { success: false, failed_attempts: 3, lockout_seconds: 300 });
    const { field } = show();
    await user.type(field, "wrong{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent("Too many failed attempts. Try again in 5:00");
    expect(useAppStore.getState().lockoutUntil).toBe(START_SECONDS + 300);
    expect(screen.getByRole("timer")).toHaveTextContent("Too many failed attempts5:00Try again in");
    expect(screen.getByRole("button", { name: "5:00 remaining" })).toBeDisabled();
    expect(field).toBeDisabled();
    expect(screen.getByRole("button", { name: "Not now" })).toBeEnabled();

    await act(async () => vi.advanceTimersByTime(300_000));
    expect(screen.queryByRole("timer")).not.toBeInTheDocument();
    expect(field).toBeEnabled();
    expect(field).toHaveFocus();
  });

  it("a lock-out running at start shows at once", () => {
    useAppStore.setState({ lockoutUntil: START_SECONDS + 65 });
    show();
    expect(screen.getByRole("timer")).toHaveTextContent("1:05");
    expect(screen.getByRole("button", { name: "1:05 remaining" })).toBeDisabled();
  });

  it("shows a failed move's text unchanged and keeps asking", async () => {
    native.set("move_data_key", fails("database or disk is full"));
    const { field } = show();
    await user.type(field, "abcdefg1!{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent(/^database or disk is full$/);
    expect(field).toBeEnabled();
    expect(pending()).toBe(true);
  });
});
