import { act, fireEvent, render, screen, within } from "@testing-library/react";
import type userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RecoveryCodesDialog } from "../../src/security/RecoveryCodesDialog";
import { useFakeClock, useRealClock } from "../fakeTimers";

const CODES = ["AAAA-BBBB-CCCC", "DDDD-EEEE-FFFF", "GGGG-HHHH-JJJJ"];

let user: ReturnType<typeof userEvent.setup>;
beforeEach(() => {
  user = useFakeClock();
});
afterEach(useRealClock);

function open() {
  const onClose = vi.fn();
  render(<RecoveryCodesDialog isOpen codes={CODES} onClose={onClose} />);
  return { user, onClose, dialog: screen.getByRole("dialog", { name: "Recovery Codes" }) };
}

describe("RecoveryCodesDialog", () => {
  it("draws nothing while closed", () => {
    render(<RecoveryCodesDialog isOpen={false} codes={CODES} onClose={() => undefined} />);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("shows the texts and takes the focus", () => {
    const { dialog } = open();
    expect(dialog).toHaveFocus();
    expect(dialog).toHaveTextContent("Save these codes in a secure place. Each code can only be used once.");
    expect(dialog).toHaveTextContent(
      "Warning: These codes will not be shown again. If you lose both your passphrase and these codes, your data cannot be recovered.",
    );
  });

  it("draws its own copy icon, needing no font's glyph", () => {
    open();
    for (const button of screen.getAllByRole("button", { name: /^Copy code/ })) {
      expect(button.querySelector("svg[data-icon='copy']")).not.toBeNull();
      expect(button.textContent).toBe("");
    }
  });

  it("copies one code and shows the check for 2 seconds", async () => {
    const { user } = open();
    const buttons = screen.getAllByRole("button", { name: /^Copy code/ });
    expect(buttons).toHaveLength(3);
    await user.click(buttons[1]);
    expect(await navigator.clipboard.readText()).toBe("DDDD-EEEE-FFFF");
    expect(buttons[1]).toHaveTextContent("✓");
    expect(buttons[0]).not.toHaveTextContent("✓");
    await act(async () => vi.advanceTimersByTime(1999));
    expect(buttons[1]).toHaveTextContent("✓");
    await act(async () => vi.advanceTimersByTime(1));
    expect(buttons[1]).not.toHaveTextContent("✓");
  });

  it.each(["Copy All Codes", "Copy & I'll Store Them Safely"])(
    "%s copies every code, one per line, and leaves the dialog open",
    async (name) => {
      const { user, onClose } = open();
      await user.click(screen.getByRole("button", { name }));
      expect(await navigator.clipboard.readText()).toBe("AAAA-BBBB-CCCC\nDDDD-EEEE-FFFF\nGGGG-HHHH-JJJJ");
      expect(screen.getByRole("button", { name: "Copied!" })).toBeInTheDocument();
      await act(async () => vi.advanceTimersByTime(2999));
      expect(screen.getByRole("button", { name: "Copied!" })).toBeInTheDocument();
      await act(async () => vi.advanceTimersByTime(1));
      expect(screen.getByRole("button", { name: "Copy All Codes" })).toBeInTheDocument();
      expect(onClose).not.toHaveBeenCalled();
    },
  );

  it("shows no confirmation when the clipboard refuses", async () => {
    const { user } = open();
    vi.spyOn(navigator.clipboard, "writeText").mockRejectedValue(new Error("denied"));
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await user.click(screen.getByRole("button", { name: "Copy All Codes" }));
    expect(screen.queryByRole("button", { name: "Copied!" })).not.toBeInTheDocument();
  });

  it.each([
    ["Close", (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole("button", { name: "Close" }))],
    ["Escape", (user: ReturnType<typeof userEvent.setup>) => user.keyboard("{Escape}")],
    ["the backdrop", async () => fireEvent.mouseDown(screen.getByRole("dialog").parentElement!)],
  ])("closes on %s", async (_, action) => {
    const { user, onClose } = open();
    await action(user);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("a click inside the card does not close it", async () => {
    const { user, onClose, dialog } = open();
    await user.click(within(dialog).getByText("Recovery Codes"));
    expect(onClose).not.toHaveBeenCalled();
  });
});
