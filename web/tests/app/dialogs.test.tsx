import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import type userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "../../src/shared/ConfirmDialog";
import { ResultModal, type ResultIcon } from "../../src/shared/ResultModal";
import { useConfirm } from "../../src/shared/useConfirm";
import { useFakeClock, useRealClock } from "../fakeTimers";

let user: ReturnType<typeof userEvent.setup>;
beforeEach(() => {
  user = useFakeClock();
});
afterEach(useRealClock);

function result(icon: ResultIcon) {
  const onClose = vi.fn();
  const view = render(
    <ResultModal isOpen onClose={onClose} title="Export" message="Saved to /tmp/a.pdf" icon={icon} />,
  );
  return { onClose, view };
}

describe("ResultModal", () => {
  it("is a dialog named by its title that takes the focus", () => {
    result("info");
    const dialog = screen.getByRole("dialog", { name: "Export" });
    expect(dialog).toHaveFocus();
    expect(dialog).toHaveAttribute("aria-modal", "true");
    expect(dialog).toHaveTextContent("Saved to /tmp/a.pdf");
  });

  it("a success closes itself after 3 seconds", async () => {
    const { onClose } = result("success");
    await act(async () => vi.advanceTimersByTime(2999));
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("a success closed earlier leaves no timer behind", async () => {
    const { onClose, view } = result("success");
    view.rerender(<ResultModal isOpen={false} onClose={onClose} message="m" icon="success" />);
    await act(async () => vi.advanceTimersByTime(10_000));
    expect(onClose).not.toHaveBeenCalled();
  });

  it.each<ResultIcon>(["error", "info"])("an %s stays until closed", async (icon) => {
    const { onClose } = result(icon);
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(onClose).not.toHaveBeenCalled();
  });

  it.each([
    ["OK", () => user.click(screen.getByRole("button", { name: "OK" }))],
    ["Escape", () => user.keyboard("{Escape}")],
    ["the backdrop", async () => fireEvent.mouseDown(screen.getByRole("dialog").parentElement!)],
  ])("closes on %s", async (_, action) => {
    const { onClose } = result("error");
    await action();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("the second press of a double-click, landing on the backdrop, does not close it", () => {
    const { onClose } = result("error");
    fireEvent.mouseDown(screen.getByRole("dialog").parentElement!, { detail: 2 });
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog")).toHaveFocus();
  });

  it("a click inside the card does not close it", async () => {
    const { onClose } = result("error");
    await user.click(screen.getByText("Saved to /tmp/a.pdf"));
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("ConfirmDialog", () => {
  it("offers Cancel and the confirm text, and does not close by itself", async () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    render(
      <ConfirmDialog
        title="Delete Trust"
        message="Delete it?"
        confirmText="Delete"
        onConfirm={onConfirm}
        onCancel={onCancel}
      />,
    );
    expect(screen.getByRole("dialog", { name: "Delete Trust" })).toHaveTextContent("Delete it?");
    await user.click(screen.getByRole("button", { name: "Delete" }));
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });

  it("a press on the backdrop neither closes it nor pulls the focus out of it", async () => {
    const onCancel = vi.fn();
    render(<ConfirmDialog message="Delete it?" onConfirm={() => undefined} onCancel={onCancel} />);
    const dialog = screen.getByRole("dialog");
    await user.click(dialog.parentElement!);
    expect(onCancel).not.toHaveBeenCalled();
    expect(dialog).toHaveFocus();
  });

  it("defaults to Confirm, is named by its message without a title, and draws nothing when closed", () => {
    const { rerender } = render(
      <ConfirmDialog message="Go on?" onConfirm={() => undefined} onCancel={() => undefined} />,
    );
    expect(screen.getByRole("dialog", { name: "Go on?" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Confirm" })).toBeInTheDocument();
    rerender(<ConfirmDialog isOpen={false} message="Go on?" onConfirm={() => undefined} onCancel={() => undefined} />);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });
});

describe("useConfirm", () => {
  it("resolves true on confirm and false on cancel, clearing the pending confirmation", async () => {
    const { result: hook } = renderHook(() => useConfirm());
    let first!: Promise<boolean>;
    act(() => {
      first = hook.current.confirm("Restore version 2?");
    });
    expect(hook.current.confirmState?.message).toBe("Restore version 2?");
    act(() => hook.current.confirmState!.onConfirm());
    await expect(first).resolves.toBe(true);
    expect(hook.current.confirmState).toBeNull();

    let second!: Promise<boolean>;
    act(() => {
      second = hook.current.confirm("Again?");
    });
    act(() => hook.current.cancel());
    await expect(second).resolves.toBe(false);
    expect(hook.current.confirmState).toBeNull();
  });
});
