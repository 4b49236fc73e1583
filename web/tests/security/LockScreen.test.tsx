import { act, render, screen } from "@testing-library/react";
import type userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import { LockScreen } from "../../src/security/LockScreen";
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
  useAppStore.setState({ ...initialAppState, hasPassphrase: true, isInitialized: true });
  native.reset();
});
afterEach(useRealClock);

function show() {
  const onForgotPassphrase = vi.fn();
  render(<LockScreen onForgotPassphrase={onForgotPassphrase} />);
  return { onForgotPassphrase, field: screen.getByLabelText("Passphrase") };
}

const tick = (ms: number) => act(async () => vi.advanceTimersByTime(ms));

describe("LockScreen", () => {
  it("focuses the field; Unlock needs a passphrase; the hint and the recovery link are there", async () => {
    const { field, onForgotPassphrase } = show();
    expect(screen.getByRole("heading", { name: "Vellacorde Locked" })).toBeInTheDocument();
    expect(field).toHaveFocus();
    expect(field).toHaveAttribute("placeholder", "Enter your passphrase");
    expect(screen.getByRole("button", { name: "Unlock" })).toBeDisabled();
    expect(screen.getByText("Passphrase requires: 8+ characters, number, and symbol")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Forgot passphrase?" }));
    expect(onForgotPassphrase).toHaveBeenCalledTimes(1);
  });

  it("unlocks with Enter and sends the passphrase", async () => {
    native.set("unlock_app", { success: true, failed_attempts: 0, lockout_seconds: null });
    const { field } = show();
    await user.type(field, "abcdefg1!{Enter}");
    expect(native.calls).toEqual([{ name: "unlock_app", args: { passphrase: "abcdefg1!" } }]);
    expect(useAppStore.getState().isLocked).toBe(false);
    expect(field).toHaveValue(""); // the passphrase does not stay in the page's state
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it.each([
    [1, "Incorrect passphrase. 2 attempts remaining."],
    [2, "Incorrect passphrase. 1 attempt remaining."],
  ])("after failed attempt %i says %j and clears the field", async (failed, message) => {
    native.set("unlock_app", { success: false, failed_attempts: failed, lockout_seconds: null });
    const { field } = show();
    await user.type(field, "wrong{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    expect(field).toHaveValue("");
    expect(field).toBeEnabled();
    expect(field).toHaveFocus();
  });

  it("counts a lock-out down from 5:00 and gives the field back at 0", async () => {
    native.set("unlock_app", { success: false, failed_attempts: 3, lockout_seconds: 300 });
    const { field } = show();
    await user.type(field, "wrong{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent("Too many failed attempts. Try again in 5:00");
    expect(useAppStore.getState().lockoutUntil).toBe(START_SECONDS + 300);

    const countdown = screen.getByRole("timer");
    expect(countdown).toHaveTextContent("Too many failed attempts5:00Try again in");
    expect(screen.getByRole("button", { name: "5:00 remaining" })).toBeDisabled();
    expect(field).toBeDisabled();

    await tick(1000);
    expect(screen.getByRole("button", { name: "4:59 remaining" })).toBeDisabled();
    await tick(235_000);
    expect(screen.getByRole("timer")).toHaveTextContent("1:04");

    await tick(64_000);
    expect(screen.queryByRole("timer")).not.toBeInTheDocument();
    expect(field).toBeEnabled();
    expect(field).toHaveFocus();
    await user.type(field, "x");
    expect(screen.getByRole("button", { name: "Unlock" })).toBeEnabled();
  });

  it("shows a lock-out that was running at start", () => {
    useAppStore.setState({ lockoutUntil: START_SECONDS + 65 });
    show();
    expect(screen.getByRole("timer")).toHaveTextContent("1:05");
    expect(screen.getByRole("button", { name: "1:05 remaining" })).toBeDisabled();
  });

  it("shows a refused call's text and ends the busy state", async () => {
    let refuse!: (text: string) => void;
    native.set("unlock_app", () => new Promise((_, reject) => (refuse = reject)));
    const { field } = show();
    await user.type(field, "abcdefg1!{Enter}");
    expect(screen.getByRole("button", { name: "Unlocking..." })).toBeDisabled();
    expect(field).toBeDisabled();
    await act(async () => refuse("poisoned lock: another task failed inside"));
    expect(screen.getByRole("alert")).toHaveTextContent(/^poisoned lock: another task failed inside$/);
    // The passphrase left the field when it was sent; the field is usable again.
    expect(field).toHaveValue("");
    expect(field).toBeEnabled();
    expect(screen.getByRole("button", { name: "Unlock" })).toBeDisabled();
  });

  it("a native failure text passes unchanged", async () => {
    native.set("unlock_app", fails("Application is locked"));
    const { field } = show();
    await user.type(field, "abcdefg1!{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent(/^Application is locked$/);
  });
});
