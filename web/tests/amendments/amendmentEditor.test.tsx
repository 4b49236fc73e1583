import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AmendmentEditor } from "../../src/amendments/AmendmentEditor";
import type { AmendmentClause, AmendmentSignature } from "../../src/core/amendmentTypes";
import { fails, native } from "../fakeInvoke";
import { amendment, asJsonText, clause, signature } from "./amendmentFixtures";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

// A stored amendment the fake native half keeps, so reloads show what was added.
let stored: { amendment: ReturnType<typeof amendment>; clauses: AmendmentClause[]; signatures: AmendmentSignature[] };

function showEditor() {
  render(
    <MemoryRouter initialEntries={["/trust/trust-1/amendments/am-1"]}>
      <Routes>
        <Route path="/trust/:trustId/amendments/:amendmentId" element={<AmendmentEditor />} />
        <Route path="/trust/:trustId/amendments" element={<p>Amendment list page</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

async function shown() {
  showEditor();
  await screen.findByRole("heading", { name: "First Amendment" });
}

const clausesHeader = () => screen.getByRole("button", { name: /^Amendment Clauses/ });

beforeEach(() => {
  stored = {
    amendment: amendment("am-1", "First Amendment"),
    clauses: [clause("cl-1", "Line one\nLine two", true)],
    signatures: [signature("sg-1", "John Smith", { notes: "In person" })],
  };
  native.reset({
    get_amendment_detail: () => asJsonText(stored),
    update_amendment_status: ({ status }: Record<string, unknown>) => {
      stored.amendment = { ...stored.amendment, status: String(status) };
      return null;
    },
    add_amendment_clause: (args: Record<string, unknown>) => {
      const added = clause(`cl-${stored.clauses.length + 1}`, String(args.newText));
      stored.clauses = [...stored.clauses, added];
      return added;
    },
    add_amendment_signature: (args: Record<string, unknown>) => {
      const added = signature(`sg-${stored.signatures.length + 1}`, String(args.signerName));
      stored.signatures = [...stored.signatures, added];
      return added;
    },
    promote_amendment_clause_to_global: null,
  });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("AmendmentEditor", () => {
  it("loads the amendment detail and shows status, date, clauses and signatures", async () => {
    showEditor();
    expect(screen.getByText("Loading...")).toBeInTheDocument();
    await screen.findByRole("heading", { name: "First Amendment" });
    expect(native.calls).toEqual([{ name: "get_amendment_detail", args: { amendmentId: "am-1" } }]);
    expect(screen.getByRole("combobox", { name: "Status" })).toHaveValue("draft");
    expect(screen.getByText("Not set")).toBeInTheDocument();
    expect(screen.queryByRole("heading", { name: "Description" })).not.toBeInTheDocument();
    expect(clausesHeader()).toHaveTextContent("Amendment Clauses (1) ▼");
    expect(screen.getByText("Included in Terms")).toBeInTheDocument();
    expect(screen.getByText(/Line one/).textContent).toBe("Line one\nLine two");
    expect(screen.getByText("grantor - 2026-03-01 - In person")).toBeInTheDocument();
  });

  it("shows the description card and the date when the amendment has them", async () => {
    stored.amendment = { ...stored.amendment, description: "Adds a trustee", effective_date: "2026-04-01" };
    await shown();
    expect(screen.getByRole("heading", { name: "Description" })).toBeInTheDocument();
    expect(screen.getByText("Adds a trustee")).toBeInTheDocument();
    expect(screen.getByText("2026-04-01")).toBeInTheDocument();
  });

  it.each([
    ["a failed command", fails("Query returned no rows")],
    ["a reply that is not JSON", "{broken"],
    ["JSON without an amendment", asJsonText({ clauses: [] })],
  ])("after %s the load is logged as failed and the screen still offers Back", async (_case, reply) => {
    const user = userEvent.setup();
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    native.set("get_amendment_detail", reply);
    showEditor();
    await waitFor(() => expect(screen.queryByText("Loading...")).not.toBeInTheDocument());
    expect(log).toHaveBeenCalledWith("Failed to load amendment:", expect.anything());
    await user.click(screen.getByRole("button", { name: "Back" }));
    expect(screen.getByText("Amendment list page")).toBeInTheDocument();
  });

  it("writes a status change at once and shows it without reloading", async () => {
    const user = userEvent.setup();
    await shown();
    await user.selectOptions(screen.getByRole("combobox", { name: "Status" }), "signed");
    await waitFor(() => expect(screen.getByRole("combobox", { name: "Status" })).toHaveValue("signed"));
    expect(native.calls.slice(1)).toEqual([
      { name: "update_amendment_status", args: { amendmentId: "am-1", status: "signed" } },
    ]);
  });

  it("keeps the shown status when the change fails", async () => {
    const user = userEvent.setup();
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    native.set("update_amendment_status", fails("App is locked"));
    await shown();
    await user.selectOptions(screen.getByRole("combobox", { name: "Status" }), "effective");
    await waitFor(() => expect(log).toHaveBeenCalledWith("Failed to update status:", "App is locked"));
    expect(screen.getByRole("combobox", { name: "Status" })).toHaveValue("draft");
  });

  it("adds a clause with the fixed arguments, clears the text and reloads the count", async () => {
    const user = userEvent.setup();
    await shown();
    const text = screen.getByRole("textbox", { name: "Enter new clause text" });
    await user.type(text, "  New wording  ");
    await user.click(screen.getByRole("button", { name: "Add Clause" }));
    await waitFor(() => expect(clausesHeader()).toHaveTextContent("Amendment Clauses (2)"));
    expect(text).toHaveValue("");
    expect(native.calls.slice(1)).toEqual([
      {
        name: "add_amendment_clause",
        args: {
          amendmentId: "am-1",
          clauseId: "",
          action: "add",
          originalText: null,
          newText: "  New wording  ",
          isIncludedInTerms: false,
        },
      },
      { name: "get_amendment_detail", args: { amendmentId: "am-1" } },
    ]);
  });

  it.each([
    ["Add Clause", "Enter new clause text"],
    ["Add Signature", "Signer name"],
  ])("%s with a blank text sends nothing", async (button, field) => {
    const user = userEvent.setup();
    await shown();
    await user.type(screen.getByRole("textbox", { name: field }), "   ");
    await user.click(screen.getByRole("button", { name: button }));
    expect(native.names()).toEqual(["get_amendment_detail"]);
  });

  it("collapses and expands the clause section", async () => {
    const user = userEvent.setup();
    await shown();
    await user.click(clausesHeader());
    expect(clausesHeader()).toHaveTextContent("Amendment Clauses (1) ▶");
    expect(clausesHeader()).toHaveAttribute("aria-expanded", "false");
    expect(screen.queryByRole("button", { name: "Add Clause" })).not.toBeInTheDocument();
    await user.click(clausesHeader());
    expect(screen.getByRole("button", { name: "Add Clause" })).toBeInTheDocument();
  });

  it("promotes a clause by its id and confirms it in a success notice", async () => {
    const user = userEvent.setup();
    await shown();
    await user.click(screen.getByRole("button", { name: /^Promote to Global/ }));
    const dialog = await screen.findByRole("dialog", { name: "Success" });
    expect(within(dialog).getByText("Clause promoted to global templates")).toBeInTheDocument();
    expect(native.calls.slice(1)).toEqual([{ name: "promote_amendment_clause_to_global", args: { clauseId: "cl-1" } }]);
  });

  it("a failed promotion is only logged", async () => {
    const user = userEvent.setup();
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    native.set("promote_amendment_clause_to_global", fails("Clause not found"));
    await shown();
    await user.click(screen.getByRole("button", { name: /^Promote to Global/ }));
    await waitFor(() => expect(log).toHaveBeenCalledWith("Failed to promote clause:", "Clause not found"));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it.each([
    ["without notes: notes null", "", null],
    ["with notes: sent as typed", "Witnessed at home", "Witnessed at home"],
  ])("adds a signature %s; name and notes clear, type and date stay", async (_case, notes, sentNotes) => {
    const user = userEvent.setup();
    await shown();
    await user.type(screen.getByRole("textbox", { name: "Signer name" }), " Jane Doe ");
    await user.selectOptions(screen.getByRole("combobox", { name: "Signer type" }), "witness");
    const date = screen.getByLabelText("Signed date");
    await user.clear(date);
    await user.type(date, "03052026");
    if (notes) await user.type(screen.getByRole("textbox", { name: "Notes (optional)" }), notes);
    await user.click(screen.getByRole("button", { name: "Add Signature" }));

    await screen.findByText("Jane Doe");
    expect(native.calls.slice(1)).toEqual([
      {
        name: "add_amendment_signature",
        args: {
          amendmentId: "am-1",
          signerName: " Jane Doe ",
          signerType: "witness",
          signedDate: "2026-03-05",
          notes: sentNotes,
        },
      },
      { name: "get_amendment_detail", args: { amendmentId: "am-1" } },
    ]);
    expect(screen.getByRole("textbox", { name: "Signer name" })).toHaveValue("");
    expect(screen.getByRole("textbox", { name: "Notes (optional)" })).toHaveValue("");
    expect(screen.getByRole("combobox", { name: "Signer type" })).toHaveValue("witness");
    expect(screen.getByLabelText("Signed date")).toHaveValue("03/05/2026");
  });

  it("Enter in the signer name adds the signature once; Enter in the clause text is a line break", async () => {
    const user = userEvent.setup();
    await shown();
    await user.type(screen.getByRole("textbox", { name: "Signer name" }), "Jane Doe{Enter}");
    await screen.findByText("Jane Doe");
    expect(native.argsOf("add_amendment_signature")).toHaveLength(1);
    expect(native.argsOf("add_amendment_signature")[0]).toMatchObject({ signerName: "Jane Doe" });
    await user.type(screen.getByPlaceholderText("Enter new clause text"), "Line one{Enter}Line two");
    expect(native.argsOf("add_amendment_clause")).toEqual([]);
    expect(screen.getByPlaceholderText("Enter new clause text")).toHaveValue("Line one\nLine two");
  });

  it("dates a new signature with today's UTC date, not the local one", async () => {
    const zone = process.env.TZ;
    process.env.TZ = "Pacific/Auckland";
    try {
      vi.useFakeTimers({ toFake: ["Date"] });
      vi.setSystemTime(new Date("2026-03-01T23:30:00Z"));
      expect(new Date().getDate()).toBe(2); // already the 2nd in Auckland
      await shown();
      expect(screen.getByLabelText("Signed date")).toHaveValue("03/01/2026");
    } finally {
      process.env.TZ = zone;
    }
  });

  it("Back returns to the amendment list", async () => {
    const user = userEvent.setup();
    await shown();
    await user.click(screen.getByRole("button", { name: "Back" }));
    expect(screen.getByText("Amendment list page")).toBeInTheDocument();
  });
});
