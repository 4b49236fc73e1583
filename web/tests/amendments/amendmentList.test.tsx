import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { AmendmentList } from "../../src/amendments/AmendmentList";
import { fails, native } from "../fakeInvoke";
import { amendment, asJsonText } from "./amendmentFixtures";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

const LIST = [
  amendment("am-2", "Second Amendment", {
    description: "Adds a trustee",
    effective_date: "2026-04-01",
    status: "signed",
  }),
  amendment("am-1", "First Amendment"),
];

function showList() {
  render(
    <MemoryRouter initialEntries={["/trust/trust-1/amendments"]}>
      <Routes>
        <Route path="/trust/:trustId/amendments" element={<AmendmentList />} />
      </Routes>
    </MemoryRouter>,
  );
}

function cardOf(name: string): HTMLElement {
  return screen.getByRole("heading", { name }).closest("li") as HTMLElement;
}

beforeEach(() => {
  native.reset({ get_amendments: asJsonText(LIST), delete_amendment: null });
});

describe("AmendmentList", () => {
  it("loads the trust's amendments and shows each with its status, dates and links", async () => {
    showList();
    expect(screen.getByText("Loading...")).toBeInTheDocument();
    await screen.findByRole("heading", { name: "Second Amendment" });
    expect(native.calls).toEqual([{ name: "get_amendments", args: { trustId: "trust-1" } }]);

    const second = within(cardOf("Second Amendment"));
    expect(second.getByText("Adds a trustee")).toBeInTheDocument();
    expect(second.getByText("Status: signed")).toBeInTheDocument();
    expect(second.getByText("Effective: 2026-04-01")).toBeInTheDocument();
    expect(second.getByRole("link", { name: /^View\b/ })).toHaveAttribute("href", "/trust/trust-1/amendments/am-2");
    const first = within(cardOf("First Amendment"));
    expect(first.queryByText(/^Effective:/)).not.toBeInTheDocument();
    expect(first.getByText(`Created: ${new Date("2026-03-01T10:00:00Z").toLocaleDateString()}`)).toBeInTheDocument();

    expect(screen.getByRole("link", { name: "Back to Trust" })).toHaveAttribute("href", "/trusts/trust-1");
    expect(screen.getByRole("link", { name: "New Amendment" })).toHaveAttribute(
      "href",
      "/trust/trust-1/amendments/new",
    );
  });

  it.each([
    ["an empty list", "[]", false],
    ["a failed command", fails("App is locked"), true],
    ["a reply that is not JSON", "not json", true],
    ["JSON that is not a list", asJsonText({ id: "x" }), true],
  ])("shows the empty note after %s", async (_case, reply, logged) => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    native.set("get_amendments", reply);
    showList();
    expect(await screen.findByText("No amendments yet. Create your first amendment.")).toBeInTheDocument();
    if (logged) expect(log).toHaveBeenCalledWith("Failed to load amendments:", expect.anything());
    else expect(log).not.toHaveBeenCalled();
  });

  it("deletes only after confirmation, then reloads", async () => {
    const user = userEvent.setup();
    showList();
    await screen.findByRole("heading", { name: "First Amendment" });

    await user.click(within(cardOf("First Amendment")).getByRole("button", { name: /^Delete\b/ }));
    await user.click(
      within(screen.getByRole("dialog", { name: "Delete this amendment?" })).getByRole("button", { name: "Cancel" }),
    );
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(native.argsOf("delete_amendment")).toEqual([]);

    native.set("get_amendments", asJsonText(LIST.slice(0, 1)));
    await user.click(within(cardOf("First Amendment")).getByRole("button", { name: /^Delete\b/ }));
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Confirm" }));
    await waitFor(() => expect(screen.queryByText("First Amendment")).not.toBeInTheDocument());
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(native.names()).toEqual(["get_amendments", "delete_amendment", "get_amendments"]);
    expect(native.argsOf("delete_amendment")).toEqual([{ amendmentId: "am-1" }]);
  });

  it("a failed delete is logged, closes the dialog and keeps the list", async () => {
    const user = userEvent.setup();
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    native.set("delete_amendment", fails("database is locked"));
    showList();
    await screen.findByRole("heading", { name: "First Amendment" });
    await user.click(within(cardOf("First Amendment")).getByRole("button", { name: /^Delete\b/ }));
    await user.click(screen.getByRole("button", { name: "Confirm" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(log).toHaveBeenCalledWith("Failed to delete:", "database is locked");
    expect(screen.getByRole("heading", { name: "First Amendment" })).toBeInTheDocument();
    expect(native.names()).toEqual(["get_amendments", "delete_amendment"]);
  });
});
