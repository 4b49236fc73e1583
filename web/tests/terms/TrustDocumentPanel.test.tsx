import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../src/core/appStore";
import { useSettingsStore } from "../../src/core/settingsStore";
import { TrustDocumentPanel } from "../../src/terms/TrustDocumentPanel";
import { fails, native } from "../fakeInvoke";
import { trust as listedTrust } from "../trusts/trustListFixtures";
import { typeAtEnd } from "./editorHelpers";
import { template } from "./templateFixtures";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

const STORED = "Stored terms of {{TRUST_NAME}} & <co>";
const GENERATED = "Generated terms of {{TRUST_NAME}}";

function trust(id: string, terms: string | null = STORED) {
  return listedTrust(id, `Trust ${id}`, { terms });
}

const flush = () => act(() => vi.advanceTimersByTimeAsync(0));
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

async function openPanel(props: Partial<Parameters<typeof TrustDocumentPanel>[0]> = {}) {
  const view = render(<TrustDocumentPanel trustId="t1" {...props} />);
  await flush();
  return view;
}

async function startEditing(): Promise<HTMLElement> {
  return (await editPanel()).editor;
}

async function editPanel() {
  const view = await openPanel();
  fireEvent.click(screen.getByRole("button", { name: "Edit Document" }));
  return { ...view, editor: screen.getByRole("textbox", { name: "Trust Document" }) };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  useSettingsStore.setState({ autoSave: true });
  native.reset({
    get_trust: (args: Record<string, unknown>) => trust(args.id as string),
    generate_terms_command: GENERATED,
    generate_terms_preview_command: "Terms of Trust t1 with values",
    update_trust_terms: null,
    lock_app: null,
    set_export_reveal: null,
    "dialog:save": "/tmp/out.file",
    export_terms_pdf: "/tmp/out.file",
    export_terms_docx: "/tmp/out.file",
    export_terms_json_to_file: "/tmp/out.file",
    export_certificate_pdf: "/tmp/out.file",
    get_templates: [],
    get_trust_clause_configs: '{"clauses":"[]"}',
    get_amendment_clauses_for_terms: "[]",
  });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("loading", () => {
  it("shows the stored terms as plain text and writes nothing", async () => {
    await openPanel();
    expect(screen.getByText(STORED)).toBeInTheDocument();
    expect(native.names()).toEqual(["get_trust"]);
    expect(native.argsOf("get_trust")).toEqual([{ id: "t1" }]);
  });

  it("draws the terms the page already holds at once, then takes the ones read again", async () => {
    let answer: (value: unknown) => void = () => {};
    native.set("get_trust", () => new Promise((resolve) => (answer = resolve)));
    render(<TrustDocumentPanel trustId="t1" knownTerms="Terms the page holds" />);
    expect(screen.getByText("Terms the page holds")).toBeInTheDocument();
    expect(native.argsOf("get_trust")).toEqual([{ id: "t1" }]);
    answer(trust("t1"));
    await flush();
    expect(screen.getByText(STORED)).toBeInTheDocument();
    expect(screen.queryByText("Terms the page holds")).toBeNull();
  });

  it("Edit pressed before the read answers opens the editor on the stored terms, not the page's older copy", async () => {
    let answer: (value: unknown) => void = () => {};
    native.set("get_trust", () => new Promise((resolve) => (answer = resolve)));
    render(<TrustDocumentPanel trustId="t1" knownTerms="Terms the page holds" />);
    fireEvent.click(screen.getByRole("button", { name: "Edit Document" }));
    await flush();
    expect(screen.queryByRole("textbox", { name: "Trust Document" })).toBeNull();
    answer(trust("t1"));
    await flush();
    const editor = screen.getByRole("textbox", { name: "Trust Document" });
    expect(editor).toHaveFocus();
    typeAtEnd(editor, " typed");
    await wait(3000);
    expect(native.argsOf("update_trust_terms")).toEqual([{ trustId: "t1", terms: `${STORED} typed` }]);
  });

  it("another trust in the same panel shows its own known terms, never the first one's", async () => {
    const view = await openPanel({ knownTerms: "Known terms of t1" });
    native.set("get_trust", () => new Promise(() => {}));
    view.rerender(<TrustDocumentPanel trustId="t2" knownTerms="Known terms of t2" />);
    await flush();
    expect(screen.getByText("Known terms of t2")).toBeInTheDocument();
    expect(screen.queryByText(STORED)).toBeNull();
    expect(native.argsOf("get_trust")).toEqual([{ id: "t1" }, { id: "t2" }]);
  });

  it.each([null, "", "  "])("known terms %j leave the empty panel until the read answers", (known) => {
    native.set("get_trust", () => new Promise(() => {}));
    render(<TrustDocumentPanel trustId="t1" knownTerms={known} />);
    expect(screen.getByText('No terms generated yet. Click "Edit Document" to customize.')).toBeInTheDocument();
  });

  it.each<[string, unknown]>([
    ["empty", ""],
    ["white space only", " \n\t "],
    ["absent", null],
  ])("stored terms that are %s give freshly generated terms, never stored", async (_name, terms) => {
    native.set("get_trust", (args: Record<string, unknown>) => trust(args.id as string, terms as string | null));
    await openPanel();
    expect(screen.getByText(GENERATED)).toBeInTheDocument();
    expect(native.argsOf("generate_terms_command")).toEqual([{ trustId: "t1" }]);
    await wait(10_000);
    expect(native.argsOf("update_trust_terms")).toEqual([]);
  });

  it("a failed or unreadable trust reply counts as a failed load and falls back to generated terms", async () => {
    native.set("get_trust", () => {
      throw new SyntaxError("Unexpected token < in JSON");
    });
    await openPanel();
    expect(screen.getByText(GENERATED)).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith("Failed to load saved terms:", expect.anything());
  });

  it("with both reads failing the panel still shows its empty state", async () => {
    native.set("get_trust", fails("no such trust"));
    native.set("generate_terms_command", fails("Query returned no rows"));
    await openPanel();
    expect(screen.getByText('No terms generated yet. Click "Edit Document" to customize.')).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith("Failed to generate terms:", "Query returned no rows");
    expect(screen.getByRole("button", { name: "Export Terms PDF" })).toBeEnabled();
  });

  it("shows only the sections asked for", async () => {
    const { unmount } = await openPanel({ showSections: { documentEditor: true } });
    expect(screen.getByRole("button", { name: "Edit Document" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Export Terms PDF" })).toBeNull();
    unmount();
    await openPanel({ showSections: { exportButtons: true } });
    expect(screen.queryByRole("button", { name: "Edit Document" })).toBeNull();
    expect(screen.getByRole("button", { name: "Export JSON" })).toBeInTheDocument();
  });
});

describe("auto-save", () => {
  it("three keystrokes a second apart store the text once, 3 s after the last", async () => {
    const editor = await startEditing();
    typeAtEnd(editor, "a");
    await wait(1000);
    typeAtEnd(editor, "b");
    await wait(1000);
    typeAtEnd(editor, "c");
    await wait(2999);
    expect(native.argsOf("update_trust_terms")).toEqual([]);
    await wait(1);
    expect(native.argsOf("update_trust_terms")).toEqual([{ trustId: "t1", terms: `${STORED}abc` }]);
    expect(screen.getByRole("status")).toHaveTextContent("Saved");
    await wait(2000);
    expect(screen.getByRole("status")).toHaveTextContent("");
    await wait(10_000);
    expect(native.argsOf("update_trust_terms")).toHaveLength(1);
  });

  it("shows Auto-saving... while the save runs and resets quietly on failure", async () => {
    let fail!: (text: string) => void;
    native.set("update_trust_terms", () => new Promise((_, reject) => (fail = reject)));
    const editor = await startEditing();
    typeAtEnd(editor, "a");
    await wait(3000);
    expect(screen.getByRole("status")).toHaveTextContent("Auto-saving...");
    fail("disk full");
    await flush();
    expect(screen.getByRole("status")).toHaveTextContent("");
    expect(console.error).toHaveBeenCalledWith("Debounced terms save failed:", "disk full");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("switched off in the settings, typing stores nothing; Save does", async () => {
    useSettingsStore.setState({ autoSave: false });
    const editor = await startEditing();
    typeAtEnd(editor, "x");
    await wait(10_000);
    expect(native.argsOf("update_trust_terms")).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await flush();
    expect(native.argsOf("update_trust_terms")).toEqual([{ trustId: "t1", terms: `${STORED}x` }]);
  });

  it("a pending save is written at once when the panel goes away", async () => {
    const { editor, unmount } = await editPanel();
    typeAtEnd(editor, "!");
    unmount();
    await flush();
    expect(native.argsOf("update_trust_terms")).toEqual([{ trustId: "t1", terms: `${STORED}!` }]);
    await wait(5000);
    expect(native.argsOf("update_trust_terms")).toHaveLength(1);
  });

  it("a pending save is written before the app locks", async () => {
    useAppStore.setState({ hasPassphrase: true, isLocked: false });
    const editor = await startEditing();
    typeAtEnd(editor, "?");
    await act(() => useAppStore.getState().lock());
    expect(native.names().filter((n) => n === "update_trust_terms" || n === "lock_app")).toEqual([
      "update_trust_terms",
      "lock_app",
    ]);
    expect(native.argsOf("update_trust_terms")).toEqual([{ trustId: "t1", terms: `${STORED}?` }]);
  });

  it("with auto-save off, the open editor and its typed text come back after the lock, and nothing is stored", async () => {
    useSettingsStore.setState({ autoSave: false });
    useAppStore.setState({ hasPassphrase: true, isLocked: false });
    const { editor, unmount } = await editPanel();
    typeAtEnd(editor, " kept");
    await act(() => useAppStore.getState().lock());
    // The lock screen takes the panel out of the document.
    unmount();
    useAppStore.setState({ isLocked: false });
    await openPanel();
    expect(screen.getByRole("textbox", { name: "Trust Document" }).textContent).toBe(`${STORED} kept`);
    expect(native.argsOf("update_trust_terms")).toEqual([]);
    // Handed back once: the next visit shows the stored terms again.
    cleanup();
    await openPanel();
    expect(screen.getByRole("button", { name: "Edit Document" })).toBeInTheDocument();
  });

  it("a pending save is written to its own trust when the trust changes", async () => {
    const view = await openPanel();
    fireEvent.click(screen.getByRole("button", { name: "Edit Document" }));
    typeAtEnd(screen.getByRole("textbox", { name: "Trust Document" }), "1");
    view.rerender(<TrustDocumentPanel trustId="t2" />);
    await flush();
    expect(native.argsOf("update_trust_terms")).toEqual([{ trustId: "t1", terms: `${STORED}1` }]);
    expect(native.argsOf("get_trust")).toEqual([{ id: "t1" }, { id: "t2" }]);
    expect(screen.getByRole("button", { name: "Edit Document" })).toBeInTheDocument();
    await wait(5000);
    expect(native.argsOf("update_trust_terms")).toHaveLength(1);
  });

  it("Cancel drops the typing and its pending save and shows the stored terms", async () => {
    const editor = await startEditing();
    typeAtEnd(editor, "typed");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await flush();
    expect(screen.getByText(STORED)).toBeInTheDocument();
    expect(screen.queryByText(GENERATED)).toBeNull();
    await wait(10_000);
    expect(native.argsOf("update_trust_terms")).toEqual([]);
  });

  it("Cancel after a Save shows the saved edit, and typing after it stores nothing else", async () => {
    let stored = STORED;
    native.set("get_trust", (args: Record<string, unknown>) => trust(args.id as string, stored));
    native.set("update_trust_terms", (args: Record<string, unknown>) => {
      stored = args.terms as string;
      return null;
    });
    const editor = await startEditing();
    typeAtEnd(editor, " KEEP-ME");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "Edit Document" }));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await flush();
    expect(screen.getByText(`${STORED} KEEP-ME`)).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Edit Document" }));
    typeAtEnd(screen.getByRole("textbox", { name: "Trust Document" }), "!");
    await wait(3000);
    expect(native.argsOf("update_trust_terms").map((a) => a.terms)).toEqual([
      `${STORED} KEEP-ME`,
      `${STORED} KEEP-ME!`,
    ]);
  });

  it("with nothing stored, Cancel shows freshly generated terms and stores none", async () => {
    native.set("get_trust", (args: Record<string, unknown>) => trust(args.id as string, ""));
    const editor = await startEditing();
    typeAtEnd(editor, "typed");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await flush();
    expect(screen.getByText(GENERATED)).toBeInTheDocument();
    await wait(10_000);
    expect(native.argsOf("update_trust_terms")).toEqual([]);
  });

  it("a failed read on Cancel still leaves the typing behind", async () => {
    const editor = await startEditing();
    typeAtEnd(editor, "!");
    native.set("get_trust", fails("boom"));
    native.set("generate_terms_command", fails("boom"));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await flush();
    expect(screen.getByText(STORED)).toBeInTheDocument();
    expect(screen.queryByText(`${STORED}!`)).toBeNull();
    expect(screen.queryByRole("dialog")).toBeNull();
    await wait(10_000);
    expect(native.argsOf("update_trust_terms")).toEqual([]);
  });

  it("Save stores the text, clears the pending save and leaves the editor", async () => {
    const editor = await startEditing();
    typeAtEnd(editor, " more");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await flush();
    expect(native.argsOf("update_trust_terms")).toEqual([{ trustId: "t1", terms: `${STORED} more` }]);
    expect(screen.getByRole("dialog", { name: "Saved" })).toHaveTextContent("Terms saved successfully!");
    expect(screen.queryByRole("textbox", { name: "Trust Document" })).toBeNull();
    expect(screen.getByText(`${STORED} more`)).toBeInTheDocument();
    await wait(10_000);
    expect(native.argsOf("update_trust_terms")).toHaveLength(1);
  });

  it("a failed Save shows the native text and stays in the editor", async () => {
    native.set("update_trust_terms", fails("database is locked"));
    await startEditing();
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await flush();
    expect(screen.getByRole("dialog", { name: "Save Failed" })).toHaveTextContent(
      "Failed to save terms: database is locked",
    );
    expect(screen.getByRole("textbox", { name: "Trust Document" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Save" })).toBeEnabled();
  });
});

describe("preview", () => {
  it("replaces the editor by the filled-in text and returns to the same text", async () => {
    const editor = await startEditing();
    typeAtEnd(editor, "+");
    fireEvent.click(screen.getByRole("button", { name: "Preview" }));
    await flush();
    expect(native.argsOf("generate_terms_preview_command")).toEqual([{ trustId: "t1" }]);
    expect(screen.getByText("Terms of Trust t1 with values")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    const back = screen.getByRole("textbox", { name: "Trust Document" });
    expect(back.textContent).toBe(`${STORED}+`);
  });

  it("a failed preview changes nothing", async () => {
    native.set("generate_terms_preview_command", fails("boom"));
    await startEditing();
    fireEvent.click(screen.getByRole("button", { name: "Preview" }));
    await flush();
    expect(console.error).toHaveBeenCalledWith("Failed to generate preview:", "boom");
    expect(screen.getByRole("textbox", { name: "Trust Document" })).toBeVisible();
  });
});

describe("exports", () => {
  const START = new Date(Date.UTC(2026, 2, 1, 14, 5, 9, 123));

  function exportButtons() {
    return ["Export Terms PDF", "Export Certificate", "Export DOCX", "Export JSON"].map((name) =>
      screen.getByRole("button", { name }),
    );
  }

  it.each([
    {
      button: "Export Terms PDF",
      prompt: "Export Sensitive Data",
      answer: "Keep Hidden (****)",
      reveal: false,
      dialog: {
        title: "Save Trust Terms PDF",
        defaultPath: "trust_terms_2026-03-01T14-05-09.pdf",
        filters: [{ name: "PDF Documents", extensions: ["pdf"] }],
      },
      command: "export_terms_pdf",
      args: { trustId: "t1", outputPath: "/tmp/out.file", includeAssets: true, includeDocuments: false },
      success: "PDF exported successfully.",
    },
    {
      button: "Export DOCX",
      prompt: "Export Sensitive Data",
      answer: "Reveal All",
      reveal: true,
      dialog: {
        title: "Save Trust Terms DOCX",
        defaultPath: "trust_terms_2026-03-01T14-05-09.docx",
        filters: [{ name: "Word Documents", extensions: ["docx"] }],
      },
      command: "export_terms_docx",
      args: { trustId: "t1", outputPath: "/tmp/out.file", includeAssets: true, includeDocuments: false },
      success: "DOCX exported successfully.",
    },
    {
      button: "Export JSON",
      prompt: "Export Sensitive Data",
      answer: "Reveal All",
      reveal: true,
      dialog: {
        title: "Save Trust Terms JSON",
        defaultPath: "trust_terms_2026-03-01T14-05-09.json",
        filters: [{ name: "JSON Files", extensions: ["json"] }],
      },
      command: "export_terms_json_to_file",
      args: { trustId: "t1", outputPath: "/tmp/out.file" },
      success: "JSON exported successfully.",
    },
    {
      button: "Export Certificate",
      prompt: "Certificate of Trust — Tax ID",
      answer: "Keep Masked (****)",
      reveal: false,
      dialog: {
        title: "Save Certificate PDF",
        defaultPath: "trust_certificate_2026-03-01T14-05-09.pdf",
        filters: [{ name: "PDF Documents", extensions: ["pdf"] }],
      },
      command: "export_certificate_pdf",
      args: { trustId: "t1", outputPath: "/tmp/out.file", selectedPowers: ["buy_sell_property", "manage_accounts"] },
      success: "Certificate exported successfully.",
    },
  ])("$button asks, sets the reveal flag, saves through the dialog and reports", async (row) => {
    vi.setSystemTime(START);
    await openPanel();
    fireEvent.click(screen.getByRole("checkbox", { name: "Include Asset Schedules" }));
    fireEvent.click(screen.getByRole("button", { name: row.button }));
    const prompt = screen.getByRole("dialog", { name: row.prompt });
    fireEvent.click(within(prompt).getByRole("button", { name: row.answer }));
    await flush();
    const sent = native.calls.slice(1);
    expect(sent).toEqual([
      { name: "set_export_reveal", args: { reveal: row.reveal } },
      { name: "dialog:save", args: row.dialog },
      { name: row.command, args: row.args },
    ]);
    expect(screen.getByRole("dialog", { name: "Export Complete" })).toHaveTextContent(row.success);
    await wait(3000);
    expect(screen.queryByRole("dialog")).toBeNull();
    for (const button of exportButtons()) expect(button).toBeEnabled();
  });

  it.each([
    {
      button: "Export Terms PDF",
      answer: "Keep Hidden (****)",
      command: "export_terms_pdf",
      success: "PDF exported successfully.",
    },
    {
      button: "Export Certificate",
      answer: "Keep Masked (****)",
      command: "export_certificate_pdf",
      success: "Certificate exported successfully.",
    },
  ])("$button says how many characters no installed font could print, until dismissed", async (row) => {
    native.set(row.command, {
      output_path: "/tmp/out.file",
      notice: "3 characters could not be printed: no installed font has them",
    });
    await openPanel();
    fireEvent.click(screen.getByRole("button", { name: row.button }));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: row.answer }));
    await flush();
    const notice = screen.getByRole("dialog", { name: "Export Complete" });
    expect(notice).toHaveTextContent(`${row.success} 3 characters could not be printed: no installed font has them.`);
    await wait(3000);
    expect(screen.getByRole("dialog", { name: "Export Complete" })).toBeInTheDocument();
    fireEvent.click(within(notice).getByRole("button", { name: "OK" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("sends the powers in the order they were ticked, and none as an empty list", async () => {
    await openPanel();
    const tick = (name: string) => fireEvent.click(screen.getByRole("checkbox", { name }));
    tick("Buy/Sell Property");
    tick("Tax Matters");
    tick("Borrow Money");
    tick("Buy/Sell Property");
    fireEvent.click(screen.getByRole("button", { name: "Export Certificate" }));
    fireEvent.click(screen.getByRole("button", { name: "Reveal Tax ID" }));
    await flush();
    expect(native.argsOf("export_certificate_pdf")[0].selectedPowers).toEqual([
      "manage_accounts",
      "tax_matters",
      "borrow_money",
      "buy_sell_property",
    ]);
    fireEvent.click(screen.getByRole("button", { name: "OK" }));
    for (const name of ["Manage Accounts", "Tax Matters", "Borrow Money", "Buy/Sell Property"]) tick(name);
    fireEvent.click(screen.getByRole("button", { name: "Export Certificate" }));
    fireEvent.click(screen.getByRole("button", { name: "Keep Masked (****)" }));
    await flush();
    expect(native.argsOf("export_certificate_pdf")[1].selectedPowers).toEqual([]);
  });

  it("a cancelled save dialog runs nothing and leaves the buttons enabled", async () => {
    native.set("dialog:save", null);
    await openPanel();
    fireEvent.click(screen.getByRole("button", { name: "Export DOCX" }));
    fireEvent.click(screen.getByRole("button", { name: "Keep Hidden (****)" }));
    await flush();
    expect(native.names().slice(1)).toEqual(["set_export_reveal", "dialog:save"]);
    expect(screen.queryByRole("dialog")).toBeNull();
    for (const button of exportButtons()) expect(button).toBeEnabled();
  });

  it("disables every export while one runs", async () => {
    let answer!: (path: string | null) => void;
    native.set("dialog:save", () => new Promise((resolve) => (answer = resolve)));
    await openPanel();
    fireEvent.click(screen.getByRole("button", { name: "Export JSON" }));
    fireEvent.click(screen.getByRole("button", { name: "Reveal All" }));
    await flush();
    const busy = screen.getAllByRole("button", { name: "Exporting..." });
    expect(busy).toHaveLength(4);
    for (const button of busy) expect(button).toBeDisabled();
    answer(null);
    await flush();
    for (const button of exportButtons()) expect(button).toBeEnabled();
  });

  it.each([
    { moved: "nowhere", to: () => {}, focused: () => screen.getByRole("button", { name: "Export JSON" }) },
    {
      moved: "to a checkbox",
      to: () => screen.getByRole("checkbox", { name: "Include Documents" }).focus(),
      focused: () => screen.getByRole("checkbox", { name: "Include Documents" }),
    },
    {
      moved: "to the editor",
      to: () => {
        fireEvent.click(screen.getByRole("button", { name: "Edit Document" }));
        screen.getByRole("textbox", { name: "Trust Document" }).focus();
      },
      focused: () => screen.getByRole("textbox", { name: "Trust Document" }),
    },
  ])("after a slow export with the focus moved $moved, the notice opens and closes back there", async (row) => {
    let finish!: (path: string) => void;
    native.set("export_terms_json_to_file", () => new Promise((resolve) => (finish = resolve)));
    await openPanel();
    fireEvent.click(screen.getByRole("button", { name: "Export JSON" }));
    fireEvent.click(screen.getByRole("button", { name: "Reveal All" }));
    await flush();
    // The disabled buttons hold no focus, as in the real window.
    (document.activeElement as HTMLElement | null)?.blur();
    row.to();
    finish("/tmp/out.file");
    await flush();
    const notice = screen.getByRole("dialog", { name: "Export Complete" });
    expect(notice).toHaveFocus();
    fireEvent.click(within(notice).getByRole("button", { name: "OK" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(row.focused()).toHaveFocus();
  });

  it("a failed export shows the native text after the export's own text", async () => {
    native.set("export_terms_docx", fails("Permission denied (os error 13)"));
    await openPanel();
    fireEvent.click(screen.getByRole("button", { name: "Export DOCX" }));
    fireEvent.click(screen.getByRole("button", { name: "Reveal All" }));
    await flush();
    expect(screen.getByRole("dialog", { name: "Export Failed" })).toHaveTextContent(
      "Failed to export Word document: Permission denied (os error 13)",
    );
    expect(console.error).toHaveBeenCalledWith("Failed to export Word document:", "Permission denied (os error 13)");
    await wait(5000);
    expect(screen.getByRole("dialog", { name: "Export Failed" })).toBeInTheDocument();
  });

  it("a failed reveal flag is logged and the export still runs", async () => {
    native.set("set_export_reveal", fails("boom"));
    await openPanel();
    fireEvent.click(screen.getByRole("button", { name: "Export Terms PDF" }));
    fireEvent.click(screen.getByRole("button", { name: "Reveal All" }));
    await flush();
    expect(console.error).toHaveBeenCalledWith("Failed to set reveal state:", "boom");
    expect(native.argsOf("export_terms_pdf")).toHaveLength(1);
  });

  it("the prompt closes by its backdrop or Escape without running anything", async () => {
    await openPanel();
    fireEvent.click(screen.getByRole("button", { name: "Export Terms PDF" }));
    const prompt = screen.getByRole("dialog", { name: "Export Sensitive Data" });
    expect(prompt).toHaveAttribute("aria-modal", "true");
    fireEvent.keyDown(prompt, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Export Certificate" }));
    fireEvent.mouseDown(screen.getByRole("dialog", { name: "Certificate of Trust — Tax ID" }).parentElement!);
    expect(screen.queryByRole("dialog")).toBeNull();
    await flush();
    expect(native.names()).toEqual(["get_trust"]);
  });
});

describe("clauses and variables", () => {
  it("the variables button opens the help dialog", async () => {
    await openPanel();
    fireEvent.click(screen.getByRole("button", { name: "{ } Variables" }));
    expect(screen.getByRole("dialog", { name: "Available Variables" })).toBeInTheDocument();
  });

  it("terms regenerated by the clause editor replace the text, also in the editor", async () => {
    native.set("get_templates", [template("trust_declaration", "Trust Declaration", "core", "T")]);
    native.set("get_trust", (args: Record<string, unknown>) => trust(args.id as string));
    native.set("save_trust_clause_configs", null);
    native.set("generate_terms_command", "Regenerated {{TRUST_NAME}}");
    const editor = await startEditing();
    typeAtEnd(editor, "x");
    fireEvent.click(screen.getByRole("button", { name: "+/- Clauses" }));
    await flush();
    const dialog = screen.getByRole("dialog", { name: "Add/Remove Clauses" });
    fireEvent.click(within(dialog).getByRole("checkbox", { name: /^Include\b/ }));
    await flush();
    expect(native.argsOf("update_trust_terms")).toEqual([{ trustId: "t1", terms: "Regenerated {{TRUST_NAME}}" }]);
    fireEvent.click(within(dialog).getByRole("button", { name: "Done" }));
    expect(screen.getByRole("textbox", { name: "Trust Document" }).textContent).toBe("Regenerated {{TRUST_NAME}}");
    await wait(10_000);
    expect(native.argsOf("update_trust_terms")).toHaveLength(1);
  });

  it("a clause wording typed just before Done never replaces what is typed in the terms afterwards", async () => {
    native.set("get_templates", [template("trust_declaration", "Trust Declaration", "core", "T")]);
    native.set(
      "get_trust_clause_configs",
      JSON.stringify({
        clauses: JSON.stringify([
          { clause_id: "trust_declaration", category: "core", is_included: true, custom_text: null, order: 1 },
        ]),
      }),
    );
    native.set("save_trust_clause_configs", null);
    native.set("generate_terms_command", "Regenerated {{TRUST_NAME}}");
    await startEditing();
    fireEvent.click(screen.getByRole("button", { name: "+/- Clauses" }));
    await flush();
    const dialog = screen.getByRole("dialog", { name: "Add/Remove Clauses" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Expand Trust Declaration" }));
    typeAtEnd(within(dialog).getByRole("textbox", { name: "Trust Declaration" }), "W");
    fireEvent.click(within(dialog).getByRole("button", { name: "Done" }));
    await flush();
    expect(screen.queryByRole("dialog", { name: "Add/Remove Clauses" })).toBeNull();
    const editor = screen.getByRole("textbox", { name: "Trust Document" });
    expect(editor.textContent).toBe("Regenerated {{TRUST_NAME}}");
    typeAtEnd(editor, " mine");
    await wait(10_000);
    expect(editor.textContent).toBe("Regenerated {{TRUST_NAME}} mine");
    expect(native.argsOf("update_trust_terms").map((a) => a.terms)).toEqual([
      "Regenerated {{TRUST_NAME}}",
      "Regenerated {{TRUST_NAME}} mine",
    ]);
  });
});
