import { fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { VariablesHelpDialog } from "../../src/terms/VariablesHelpDialog";

const writeText = vi.fn<(text: string) => Promise<void>>();

beforeEach(() => {
  writeText.mockReset().mockResolvedValue(undefined);
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
});

// The owner keeps the dialog mounted and only opens and closes it.
function Owner() {
  const [open, setOpen] = useState(true);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      <VariablesHelpDialog isOpen={open} onClose={() => setOpen(false)} />
    </>
  );
}

describe("VariablesHelpDialog", () => {
  it("lists every entry with its clause count, grouped under the labels", () => {
    render(<Owner />);
    const dialog = screen.getByRole("dialog", { name: "Available Variables" });
    expect(within(dialog).getAllByRole("button", { name: /^\{\{/ })).toHaveLength(46);
    const grantor = within(dialog).getByRole("region", { name: "Grantor" });
    expect(within(grantor).getByRole("button", { name: /\{\{GRANTOR_NAME\}\}/ })).toHaveTextContent("8 clauses");
    expect(within(grantor).getByRole("button", { name: /\{\{GRANTOR_ADDRESS\}\}/ })).toHaveTextContent(
      "{{GRANTOR_ADDRESS}}1 clauseStreet address of the first grantor",
    );
    expect(within(grantor).getByRole("button", { name: /\{\{GRANTOR_NAME\}\}/ })).toHaveAttribute(
      "title",
      "Click to copy",
    );
  });

  it("filters as typed, shows the empty result, and keeps the search when reopened", () => {
    render(<Owner />);
    const search = screen.getByRole("searchbox", { name: "Search variables..." });
    fireEvent.change(search, { target: { value: "STATE" } });
    expect(screen.getAllByRole("region").map((r) => r.getAttribute("aria-label"))).toEqual([
      "Beneficiary",
      "Grantor",
      "Trustee",
      "Trust",
      "Administrative",
    ]);
    fireEvent.change(search, { target: { value: "no such thing" } });
    expect(screen.getByText("No variables match your search.")).toBeInTheDocument();
    fireEvent.click(screen.getAllByRole("button", { name: "Close" })[1]);
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    expect(screen.getByRole("searchbox", { name: "Search variables..." })).toHaveValue("no such thing");
  });

  it("copies the placeholder with braces and stays open, also when the clipboard refuses", async () => {
    render(<Owner />);
    fireEvent.click(screen.getByRole("button", { name: /\{\{TRUST_NAME\}\}/ }));
    expect(writeText).toHaveBeenCalledWith("{{TRUST_NAME}}");
    writeText.mockRejectedValueOnce(new Error("denied"));
    fireEvent.click(screen.getByRole("button", { name: /\{\{VESTING_AGE\}\}/ }));
    expect(writeText).toHaveBeenLastCalledWith("{{VESTING_AGE}}");
    await Promise.resolve();
    expect(screen.getByRole("dialog", { name: "Available Variables" })).toBeInTheDocument();
  });

  it("closes by × and Close only", () => {
    render(<Owner />);
    const dialog = screen.getByRole("dialog", { name: "Available Variables" });
    fireEvent.keyDown(dialog, { key: "Escape" });
    fireEvent.mouseDown(dialog.parentElement!);
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    const [cross] = within(dialog).getAllByRole("button", { name: "Close" });
    expect(cross).toHaveAttribute("title", "Close");
    fireEvent.click(cross);
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    fireEvent.click(within(screen.getByRole("dialog")).getAllByRole("button", { name: "Close" })[1]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
