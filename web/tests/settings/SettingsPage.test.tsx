import { act, screen, within } from "@testing-library/react";
import type userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../src/core/appStore";
import { useSettingsStore } from "../../src/core/settingsStore";
import { fails, native } from "../fakeInvoke";
import { settle, useFakeClock, useRealClock } from "../fakeTimers";
import { renderSettings } from "./renderSettings";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

let user: ReturnType<typeof userEvent.setup>;
beforeEach(() => {
  user = useFakeClock();
  native.reset({
    get_audit_logs: [],
    set_app_lock_enabled: null,
    set_inactivity_timeout: null,
    change_passphrase: "ok",
  });
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(useRealClock);

const card = (name: string) => screen.getByRole("region", { name });

describe("Settings page", () => {
  it("draws its own frame titled Settings with the cards in order", () => {
    renderSettings();
    expect(screen.getByRole("heading", { level: 1, name: "Settings" })).toBeInTheDocument();
    const cards = screen.getAllByRole("region").filter((region) => region.tagName === "SECTION");
    expect(cards.map((region) => region.querySelector("h2")?.textContent)).toEqual([
      "App Preferences",
      "Security",
      "Data Management",
      "Template Updates",
      "Audit Log",
    ]);
  });

  it("the auto-save switch flips and stores the preference", async () => {
    renderSettings();
    const toggle = screen.getByRole("switch", { name: "Auto-save" });
    expect(toggle).toHaveAccessibleDescription("Automatically save changes");
    expect(toggle).toHaveAttribute("aria-checked", "true");
    await user.click(toggle);
    expect(toggle).toHaveAttribute("aria-checked", "false");
    expect(useSettingsStore.getState().autoSave).toBe(false);
    expect(localStorage.getItem("vellacorde-settings")).toBe(
      '{"state":{"darkMode":false,"autoSave":false},"version":0}',
    );
  });

  it("has no Security card while no passphrase is set", () => {
    renderSettings({ hasPassphrase: false });
    expect(screen.queryByRole("region", { name: "Security" })).not.toBeInTheDocument();
    expect(screen.queryByRole("switch", { name: "App Lock" })).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Change Passphrase" })).not.toBeInTheDocument();
  });
});

describe("Security card", () => {
  it("switching the app lock off sends the opposite value, unlocks and disables the timeout", async () => {
    renderSettings({ inactivityTimeout: 10 });
    const lock = screen.getByRole("switch", { name: "App Lock" });
    const timeout = screen.getByRole("combobox", { name: "Auto-lock Timeout" });
    expect(lock).toHaveAttribute("aria-checked", "true");
    expect(timeout).toBeEnabled();
    await user.click(lock);
    expect(native.calls).toContainEqual({ name: "set_app_lock_enabled", args: { enabled: false } });
    expect(lock).toHaveAttribute("aria-checked", "false");
    expect(timeout).toBeDisabled();
    expect(timeout).toHaveDisplayValue("10 minutes");
    expect(useAppStore.getState().isLocked).toBe(false);
  });

  it("a refused switch keeps the old value and shows why", async () => {
    native.set("set_app_lock_enabled", fails("Application is locked"));
    renderSettings();
    const lock = screen.getByRole("switch", { name: "App Lock" });
    await user.click(lock);
    expect(lock).toHaveAttribute("aria-checked", "true");
    expect(await within(card("Security")).findByRole("alert")).toHaveTextContent(/^Application is locked$/);
  });

  it("without a keyring the lock stays on, the interface stays unlocked and says why", async () => {
    const refusal = "The app lock can't be switched off: no keyring is available to keep the key";
    native.set("set_app_lock_enabled", fails(refusal));
    renderSettings();
    const lock = screen.getByRole("switch", { name: "App Lock" });
    await user.click(lock);
    expect(lock).toHaveAttribute("aria-checked", "true");
    expect(screen.getByRole("combobox", { name: "Auto-lock Timeout" })).toBeEnabled();
    expect(useAppStore.getState().appLockEnabled).toBe(true);
    expect(await within(card("Security")).findByRole("alert")).toHaveTextContent(refusal, {
      normalizeWhitespace: true,
    });
  });

  it("offers the four timeouts and stores the chosen minutes", async () => {
    renderSettings();
    const timeout = screen.getByRole("combobox", { name: "Auto-lock Timeout" });
    expect(
      within(timeout)
        .getAllByRole("option")
        .map((o) => [o.textContent, (o as HTMLOptionElement).value]),
    ).toEqual([
      ["Disabled", "0"],
      ["5 minutes", "5"],
      ["10 minutes", "10"],
      ["15 minutes", "15"],
    ]);
    expect(timeout).toHaveDisplayValue("5 minutes");
    await user.selectOptions(timeout, "Disabled");
    expect(native.calls).toContainEqual({ name: "set_inactivity_timeout", args: { minutes: 0 } });
    expect(useAppStore.getState().inactivityTimeout).toBe(0);
    expect(timeout).toHaveDisplayValue("Disabled");
  });

  it("a refused timeout keeps the old choice", async () => {
    native.set("set_inactivity_timeout", fails("Invalid timeout"));
    renderSettings();
    const timeout = screen.getByRole("combobox", { name: "Auto-lock Timeout" });
    await user.selectOptions(timeout, "15 minutes");
    expect(timeout).toHaveDisplayValue("5 minutes");
    expect(await within(card("Security")).findByRole("alert")).toHaveTextContent("Invalid timeout");
  });
});

describe("Passphrase change", () => {
  async function openForm() {
    renderSettings();
    await user.click(screen.getByRole("button", { name: "Change Passphrase" }));
    const current = screen.getByLabelText("Current Passphrase");
    expect(current).toHaveFocus();
    return {
      current,
      next: screen.getByLabelText("New Passphrase"),
      confirm: screen.getByLabelText("Confirm New Passphrase"),
    };
  }

  async function fill(values: [string, string, string]) {
    const fields = await openForm();
    await user.type(fields.current, values[0]);
    await user.type(fields.next, values[1]);
    await user.type(fields.confirm, values[2]);
    return fields;
  }

  it("needs all three fields", async () => {
    const fields = await openForm();
    const update = screen.getByRole("button", { name: "Update Passphrase" });
    await user.type(fields.current, "old");
    await user.type(fields.next, "abcdefg1!");
    expect(update).toBeDisabled();
    await user.type(fields.confirm, "a");
    expect(update).toBeEnabled();
  });

  it.each([
    [["old1!pass", "short", "other"], "New passphrases do not match"], // the mismatch is reported first
    [["old1!pass", "abcdefg1!", "abcdefg1?"], "New passphrases do not match"],
    [["old1!pass", "abcdefg!", "abcdefg!"], "New passphrase must be at least 8 characters with a number and symbol"],
    [["old1!pass", "abcdefg1", "abcdefg1"], "New passphrase must be at least 8 characters with a number and symbol"],
    [["old1!pass", "ab1!", "ab1!"], "New passphrase must be at least 8 characters with a number and symbol"],
  ] as [[string, string, string], string][])("refuses %j with %j and sends nothing", async (values, message) => {
    await fill(values);
    await user.click(screen.getByRole("button", { name: "Update Passphrase" }));
    expect(screen.getByRole("alert")).toHaveTextContent(message);
    expect(native.argsOf("change_passphrase")).toEqual([]);
  });

  it("changes the passphrase, clears the fields and closes 2 seconds later", async () => {
    const fields = await fill(["old1!pass", "new1!pass", "new1!pass"]);
    await user.keyboard("{Enter}");
    await settle();
    expect(screen.getByText("Passphrase changed successfully")).toBeInTheDocument();
    expect(native.argsOf("change_passphrase")).toEqual([
      { currentPassphrase: "old1!pass", newPassphrase: "new1!pass" },
    ]);
    for (const field of Object.values(fields)) expect(field).toHaveValue("");

    await act(async () => vi.advanceTimersByTime(1999));
    expect(screen.getByLabelText("Current Passphrase")).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.queryByLabelText("Current Passphrase")).not.toBeInTheDocument();
    expect(screen.queryByText("Passphrase changed successfully")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Change Passphrase" })).toHaveFocus();
  });

  it("closing 2 seconds after a change leaves the focus where the user has gone meanwhile", async () => {
    await fill(["old1!pass", "new1!pass", "new1!pass"]);
    await user.keyboard("{Enter}");
    await settle();
    expect(screen.getByText("Passphrase changed successfully")).toBeInTheDocument();
    const filter = screen.getByPlaceholderText("Filter logs...");
    await user.click(filter);
    await act(async () => vi.advanceTimersByTime(2000));
    expect(screen.queryByLabelText("Current Passphrase")).not.toBeInTheDocument();
    expect(filter).toHaveFocus();
  });

  it("on a refusal keeps the new passphrase, empties only the current one and puts the focus there", async () => {
    let refuse!: (text: string) => void;
    native.set("change_passphrase", () => new Promise((_, reject) => (refuse = reject)));
    const fields = await fill(["wrong1!x", "new1!pass", "new1!pass"]);
    await user.click(screen.getByRole("button", { name: "Update Passphrase" }));
    expect(screen.getByRole("button", { name: "Changing..." })).toBeDisabled();
    // No typed passphrase stays in the page while the reply is awaited.
    for (const field of Object.values(fields)) expect(field).toHaveValue("");
    await act(async () => refuse("Current passphrase is incorrect"));
    expect(screen.getByRole("alert")).toHaveTextContent(/^Current passphrase is incorrect$/);
    expect(native.argsOf("change_passphrase")).toEqual([{ currentPassphrase: "wrong1!x", newPassphrase: "new1!pass" }]);
    expect(fields.current).toHaveValue("");
    expect(fields.current).toHaveFocus();
    expect(fields.next).toHaveValue("new1!pass");
    expect(fields.confirm).toHaveValue("new1!pass");
    expect(screen.getByRole("button", { name: "Update Passphrase" })).toBeDisabled(); // retyped first

    native.set("change_passphrase", "ok");
    await user.keyboard("old1!pass{Enter}");
    await settle();
    expect(native.argsOf("change_passphrase").at(-1)).toEqual({
      currentPassphrase: "old1!pass",
      newPassphrase: "new1!pass",
    });
    expect(screen.getByText("Passphrase changed successfully")).toBeInTheDocument();
  });

  it.each([
    ["Enter in the confirmation, nothing typed meanwhile", "{Enter}", "", "current"],
    ["a click, then typing in the new passphrase", "click", "other", "next"],
    ["Enter in the confirmation, then typing on there", "{Enter}", "other", "confirm"],
  ] as const)("a refusal after %s puts the focus where the next keys belong", async (_, press, typed, focused) => {
    let refuse!: (text: string) => void;
    native.set("change_passphrase", () => new Promise((_, reject) => (refuse = reject)));
    const fields = await fill(["wrong1!x", "new1!pass", "new1!pass"]);
    if (press === "click") {
      await user.click(screen.getByRole("button", { name: "Update Passphrase" }));
      if (typed) await user.click(fields[focused]);
    } else {
      await user.keyboard(press);
    }
    // The fields were emptied as the change was sent: what is typed now is typed afresh.
    if (typed) await user.keyboard(typed);
    await act(async () => refuse("Current passphrase is incorrect"));
    expect(fields[focused]).toHaveFocus();
    await user.keyboard("2!");
    expect(fields[focused]).toHaveValue(`${typed || (focused === "current" ? "" : "new1!pass")}2!`);
  });

  it("keeps nothing of a refused change once the form was cancelled while it was sent", async () => {
    let refuse!: (text: string) => void;
    native.set("change_passphrase", () => new Promise((_, reject) => (refuse = reject)));
    await fill(["wrong1!x", "new1!pass", "new1!pass"]);
    await user.click(screen.getByRole("button", { name: "Update Passphrase" }));
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    await act(async () => refuse("Current passphrase is incorrect"));
    await user.click(screen.getByRole("button", { name: "Change Passphrase" }));
    expect(screen.getByLabelText("New Passphrase")).toHaveValue("");
    expect(screen.getByLabelText("Confirm New Passphrase")).toHaveValue("");
  });

  it("Cancel closes the form and forgets the fields and the error", async () => {
    await fill(["x", "a", "b"]);
    await user.click(screen.getByRole("button", { name: "Update Passphrase" }));
    expect(screen.getByRole("alert")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    await user.click(screen.getByRole("button", { name: "Change Passphrase" }));
    expect(screen.getByLabelText("Current Passphrase")).toHaveValue("");
    expect(screen.getByLabelText("New Passphrase")).toHaveValue("");
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });
});
