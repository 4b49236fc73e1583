import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useEffect, useRef } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { MemoryRouter, Route, Routes, useNavigate } from "react-router";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import { AppLayout } from "../../src/shared/layout/AppLayout";

function Leave() {
  const navigate = useNavigate();
  return (
    <button type="button" onClick={() => navigate("/form")}>
      Open Form
    </button>
  );
}

/** A page that puts the focus into its own field when it opens. */
function FocusingForm() {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  return <input ref={field} aria-label="Name" />;
}

function renderPages(path = "/") {
  render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/" element={<AppLayout title="Dashboard">{<Leave />}</AppLayout>} />
        <Route path="/trusts" element={<AppLayout title="Trusts">{<p>List</p>}</AppLayout>} />
        <Route path="/form" element={<AppLayout title="Form">{<FocusingForm />}</AppLayout>} />
      </Routes>
    </MemoryRouter>,
  );
}

beforeEach(() => useAppStore.setState({ ...initialAppState, hasPassphrase: true, isLocked: false }));

describe("the focus on a page change", () => {
  it("is on the page's heading when the frame is drawn and after a sidebar entry, which is no Tab stop", async () => {
    const user = userEvent.setup();
    renderPages();
    expect(screen.getByRole("heading", { level: 1, name: "Dashboard" })).toHaveFocus();
    // The sidebar stays drawn across this change, its button with it: the focus still moves.
    await user.click(screen.getByRole("button", { name: "Trusts" }));
    const heading = screen.getByRole("heading", { level: 1, name: "Trusts" });
    expect(heading).toHaveFocus();
    expect(heading).toHaveAttribute("tabindex", "-1");
    await user.tab();
    expect(screen.getByRole("button", { name: "Lock" })).toHaveFocus();
  });

  it("stays where the new page has put it in its content", async () => {
    const user = userEvent.setup();
    renderPages();
    await user.click(screen.getByRole("button", { name: "Open Form" }));
    expect(screen.getByRole("textbox", { name: "Name" })).toHaveFocus();
  });
});
