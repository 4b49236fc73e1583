import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import { PassphraseSetup } from "../../src/security/PassphraseSetup";
import { fails, native } from "../fakeInvoke";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

const CODES = ["AAAA-BBBB-CCCC", "DDDD-EEEE-FFFF", "GGGG-HHHH-JJJJ", "KKKK-LLLL-MMMM"];

beforeEach(() => {
  useAppStore.setState(initialAppState);
  native.reset({ set_passphrase: "Passphrase set successfully", get_recovery_codes: CODES });
});

function setup() {
  const onComplete = vi.fn();
  const user = userEvent.setup();
  render(<PassphraseSetup onComplete={onComplete} />);
  const passphrase = screen.getByLabelText("Passphrase");
  const confirmation = screen.getByLabelText("Confirm Passphrase");
  return { user, onComplete, passphrase, confirmation };
}

describe("PassphraseSetup", () => {
  it("focuses the passphrase field and shows the strength and requirements as the user types", async () => {
    const { user, passphrase, confirmation } = setup();
    expect(screen.getByRole("heading", { name: "Secure Your Vellacorde" })).toBeInTheDocument();
    expect(passphrase).toHaveFocus();
    expect(passphrase).toHaveAttribute("placeholder", "Create a passphrase");
    expect(screen.queryByText("Weak")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Set Passphrase" })).toBeDisabled();

    const met = (line: string) =>
      screen.getByText(line).closest("li")!.querySelector('[role="img"]')!.getAttribute("aria-label");

    await user.type(passphrase, "abcdefgh");
    expect(screen.getByText("Weak")).toBeInTheDocument();
    expect(met("At least 8 characters")).toBe("Met");
    expect(met("Include a number")).toBe("Not met");

    await user.type(passphrase, "1!");
    expect(screen.getByText("Medium")).toBeInTheDocument();
    expect(met("Include a symbol")).toBe("Met");
    expect(met("Passphrases match")).toBe("Not met");

    await user.type(confirmation, "abcdefgh1!");
    expect(met("Passphrases match")).toBe("Met");
    await user.clear(passphrase);
    await user.type(passphrase, "Abcdefghij1!");
    expect(screen.getByText("Strong")).toBeInTheDocument();
  });

  it.each([
    ["abc1!", "abc1!", "Passphrase must be at least 8 characters"],
    ["abcdefgh", "different", "Passphrase must include at least one number"], // rules before the match
    ["abcdefg1", "abcdefg1", "Passphrase must include at least one symbol (!@#$%^&*...)"],
    ["abcdefg1!", "abcdefg1?", "Passphrases do not match"],
  ])("refuses %j / %j with %j and sends nothing", async (text, confirm, message) => {
    const { user, passphrase, confirmation } = setup();
    await user.type(passphrase, text);
    await user.type(confirmation, `${confirm}{Enter}`);
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    expect(native.calls).toEqual([]);
  });

  it("sets the passphrase, shows the codes, and completes when the dialog closes with Escape", async () => {
    const { user, onComplete, passphrase, confirmation } = setup();
    await user.type(passphrase, "correct horse 1");
    await user.type(confirmation, "correct horse 1{Enter}");

    const dialog = await screen.findByRole("dialog", { name: "Recovery Codes" });
    expect(native.calls).toEqual([
      { name: "set_passphrase", args: { passphrase: "correct horse 1" } },
      { name: "get_recovery_codes", args: {} },
    ]);
    // Sent, the passphrase leaves the page's state.
    expect(passphrase).toHaveValue("");
    expect(confirmation).toHaveValue("");
    for (const code of CODES) expect(dialog).toHaveTextContent(code);
    expect(onComplete).not.toHaveBeenCalled();

    await user.keyboard("{Escape}");
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  it("shows the native text of a refused set, and ends the busy state", async () => {
    native.set("set_passphrase", fails("A passphrase is already set"));
    const { user, passphrase, confirmation } = setup();
    await user.type(passphrase, "abcdefg1!");
    await user.type(confirmation, "abcdefg1!");
    await user.click(screen.getByRole("button", { name: "Set Passphrase" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(/^A passphrase is already set$/);
    // Nothing was taken: the fields, emptied when they were sent, are typed again.
    expect(passphrase).toHaveValue("");
    expect(confirmation).toHaveValue("");
    expect(screen.getByRole("button", { name: "Set Passphrase" })).toBeDisabled();
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("shows the busy label while the passphrase is being set", async () => {
    let finish!: (value: string) => void;
    native.set("set_passphrase", () => new Promise<string>((resolve) => (finish = resolve)));
    const { user, passphrase, confirmation } = setup();
    await user.type(passphrase, "abcdefg1!");
    await user.type(confirmation, "abcdefg1!{Enter}");
    expect(screen.getByRole("button", { name: "Setting Passphrase..." })).toBeDisabled();
    await act(async () => finish("Passphrase set successfully"));
    expect(await screen.findByRole("dialog", { name: "Recovery Codes" })).toBeInTheDocument();
  });

  it("after the codes could not be fetched, a second try fetches them without setting the passphrase again", async () => {
    native.set("get_recovery_codes", fails("database is locked"));
    const { user, passphrase, confirmation } = setup();
    await user.type(passphrase, "abcdefg1!");
    await user.type(confirmation, "abcdefg1!{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent("database is locked");
    expect(useAppStore.getState()).toMatchObject({ hasPassphrase: true, isLocked: true });

    native.set("get_recovery_codes", CODES);
    await user.click(screen.getByRole("button", { name: "Set Passphrase" }));
    expect(await screen.findByRole("dialog", { name: "Recovery Codes" })).toBeInTheDocument();
    expect(native.names()).toEqual(["set_passphrase", "get_recovery_codes", "get_recovery_codes"]);
  });
});
