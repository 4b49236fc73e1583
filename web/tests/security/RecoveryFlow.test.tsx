import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import { RecoveryFlow } from "../../src/security/RecoveryFlow";
import { fails, native } from "../fakeInvoke";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

const UNLOCKED = { success: true, failed_attempts: 0, lockout_seconds: null };

beforeEach(() => {
  useAppStore.setState({ ...initialAppState, hasPassphrase: true, isInitialized: true });
  native.reset({
    verify_recovery_code: true,
    reset_passphrase_with_recovery: "Passphrase reset successfully",
    unlock_app: UNLOCKED,
  });
});

function show() {
  const user = userEvent.setup();
  const onComplete = vi.fn();
  const onCancel = vi.fn();
  render(<RecoveryFlow onComplete={onComplete} onCancel={onCancel} />);
  return { user, onComplete, onCancel };
}

async function passCodeStep(user: ReturnType<typeof userEvent.setup>) {
  await user.type(screen.getByLabelText("Recovery Code"), "abcd efgh ijkl{Enter}");
  await screen.findByRole("heading", { name: "Create New Passphrase" });
}

describe("RecoveryFlow", () => {
  it("formats the code as typed and verifies it without hyphens", async () => {
    const { user } = show();
    expect(screen.getByRole("heading", { name: "Recover Access" })).toBeInTheDocument();
    const field = screen.getByLabelText("Recovery Code");
    expect(field).toHaveFocus();
    expect(field).toHaveAttribute("placeholder", "XXXX-XXXX-XXXX");

    await user.type(field, "abcd efgh ijk");
    expect(field).toHaveValue("ABCD-EFGH-IJK");
    expect(screen.getByRole("button", { name: "Verify Code" })).toBeDisabled();
    await user.type(field, "lm");
    expect(field).toHaveValue("ABCD-EFGH-IJKL");
    await user.click(screen.getByRole("button", { name: "Verify Code" }));

    expect(await screen.findByRole("heading", { name: "Create New Passphrase" })).toBeInTheDocument();
    expect(native.calls).toEqual([{ name: "verify_recovery_code", args: { code: "ABCDEFGHIJKL" } }]);
    expect(screen.getByLabelText("New Passphrase")).toHaveFocus();
  });

  it("keeps a whole code pasted with blanks around it", async () => {
    const { user } = show();
    const field = screen.getByLabelText("Recovery Code");
    await user.paste("  abcd-efgh-ijkl ");
    expect(field).toHaveValue("ABCD-EFGH-IJKL");
  });

  it.each([
    [false, "Invalid or already used recovery code"],
    [fails("database disk image is malformed"), "database disk image is malformed"],
  ])("stays on the code step when the code is refused (%#)", async (reply, message) => {
    native.set("verify_recovery_code", reply);
    const { user } = show();
    await user.type(screen.getByLabelText("Recovery Code"), "ABCDEFGHIJKL{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    expect(screen.getByRole("heading", { name: "Recover Access" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Verify Code" })).toBeEnabled();
  });

  it("resets with the same code, unlocks with the new passphrase and completes", async () => {
    const { user, onComplete } = show();
    await passCodeStep(user);
    await user.type(screen.getByLabelText("New Passphrase"), "new pass 1");
    await user.type(screen.getByLabelText("Confirm New Passphrase"), "new pass 1{Enter}");

    expect(await screen.findByRole("heading", { name: "Recovery Successful" })).toBeInTheDocument();
    expect(screen.getByText("Your passphrase has been reset. You are now unlocked.")).toBeInTheDocument();
    expect(native.calls.slice(1)).toEqual([
      { name: "reset_passphrase_with_recovery", args: { recoveryCode: "ABCDEFGHIJKL", newPassphrase: "new pass 1" } },
      { name: "unlock_app", args: { passphrase: "new pass 1" } },
    ]);
    expect(useAppStore.getState().isLocked).toBe(false);
    await user.click(screen.getByRole("button", { name: "Continue" }));
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["abc1!", "abc1!", "Passphrase must be at least 8 characters"],
    ["abcdefgh!", "x", "Passphrase must include at least one number"],
    ["abcdefgh1", "abcdefgh1", "Passphrase must include at least one symbol (!@#$%^&*...)"],
    ["abcdefg1!", "abcdefg1?", "Passphrases do not match"],
  ])("checks the new passphrase %j / %j first: %j", async (next, confirm, message) => {
    const { user } = show();
    await passCodeStep(user);
    await user.type(screen.getByLabelText("New Passphrase"), next);
    await user.type(screen.getByLabelText("Confirm New Passphrase"), `${confirm}{Enter}`);
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    expect(native.names()).toEqual(["verify_recovery_code"]);
  });

  it("shows a refused reset's text and stays on the step", async () => {
    native.set("reset_passphrase_with_recovery", fails("Invalid or already used recovery code"));
    const { user } = show();
    await passCodeStep(user);
    await user.type(screen.getByLabelText("New Passphrase"), "abcdefg1!");
    await user.type(screen.getByLabelText("Confirm New Passphrase"), "abcdefg1!{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent(/^Invalid or already used recovery code$/);
    // The typed passphrase left the fields when it was sent: a new try is typed again.
    expect(screen.getByLabelText("New Passphrase")).toHaveValue("");
    expect(screen.getByLabelText("Confirm New Passphrase")).toHaveValue("");
    expect(screen.getByRole("button", { name: "Reset Passphrase" })).toBeDisabled();
    expect(native.names()).not.toContain("unlock_app");
  });

  it("after a reset whose unlock failed, a second try only unlocks", async () => {
    native.set("unlock_app", fails("database is locked"));
    const { user } = show();
    await passCodeStep(user);
    await user.type(screen.getByLabelText("New Passphrase"), "abcdefg1!");
    await user.type(screen.getByLabelText("Confirm New Passphrase"), "abcdefg1!{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent("database is locked");

    native.set("unlock_app", UNLOCKED);
    await user.click(screen.getByRole("button", { name: "Reset Passphrase" }));
    expect(await screen.findByRole("heading", { name: "Recovery Successful" })).toBeInTheDocument();
    expect(native.names()).toEqual([
      "verify_recovery_code",
      "reset_passphrase_with_recovery",
      "unlock_app",
      "unlock_app",
    ]);
  });

  it("goes back to the lock screen from either step", async () => {
    const { user, onCancel } = show();
    await user.click(screen.getByRole("button", { name: "Back to Lock Screen" }));
    await passCodeStep(user);
    await user.click(screen.getByRole("button", { name: "Back to Lock Screen" }));
    expect(onCancel).toHaveBeenCalledTimes(2);
  });
});
