import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../src/core/appStore";
import { ClauseEditorDialog } from "../../src/terms/ClauseEditorDialog";
import { clauseForTerms } from "../amendments/amendmentFixtures";
import { fails, native } from "../fakeInvoke";
import { trust } from "../trusts/trustListFixtures";
import { typeAtEnd } from "./editorHelpers";
import { template } from "./templateFixtures";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

const VESTING_TEXT =
  "Upon reaching the age of {{VESTING_AGE}}, under the {{TRUST_NAME}}; before age {{VESTING_AGE}} at discretion.";

const TEMPLATES = [
  template("trust_declaration", "Trust Declaration", "core", "Known as {{TRUST_NAME}} from {{EFFECTIVE_DATE}}."),
  template("revocability_statement", "Revocability Statement", "core", "Revocable."),
  template("irrevocability_statement", "Irrevocability Statement", "core", "Irrevocable."),
  template("trustee_appointment", "Trustee Appointment", "trustee", "{{TRUSTEE_NAME}} {{MYSTERY}}"),
  template("age_based_vesting", "Age-Based Vesting", "distribution", VESTING_TEXT),
  template("amendment_global_c1", "Amendment: First Amendment", "amendment", "Global wording."),
];

function entry(clause_id: string, category: string, is_included: boolean, order: number, extra = {}) {
  return { clause_id, category, is_included, custom_text: null, order, ...extra };
}

const STORED = [
  entry("trust_declaration", "core", true, 1, { note: "kept" }),
  entry("revocability_statement", "core", true, 2),
  entry("trustee_appointment", "trustee", false, 3),
  entry("age_based_vesting", "distribution", true, 4),
];

function storedReply(list: unknown[]) {
  return JSON.stringify({ clauses: JSON.stringify(list) });
}

/** The configurations sent with save_trust_clause_configs, parsed. */
function savedConfigs(): Record<string, unknown>[][] {
  return native.argsOf("save_trust_clause_configs").map((args) => JSON.parse(args.clauses as string));
}

const flush = () => act(() => vi.advanceTimersByTimeAsync(0));
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

const onClose = vi.fn();
const onTermsUpdated = vi.fn();

async function openDialog(trustId = "t1") {
  const view = render(
    <ClauseEditorDialog trustId={trustId} isOpen onClose={onClose} onTermsUpdated={onTermsUpdated} />,
  );
  await flush();
  return { ...view, dialog: screen.getByRole("dialog", { name: "Add/Remove Clauses" }) };
}

function card(name: string): HTMLElement {
  return screen.getByRole("article", { name });
}

function tab(label: string) {
  fireEvent.click(screen.getByRole("tab", { name: label }));
}

function expand(name: string) {
  fireEvent.click(within(card(name)).getByRole("button", { name: /^Expand\b/ }));
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  onClose.mockReset();
  onTermsUpdated.mockReset();
  let generation = 0;
  native.reset({
    get_templates: TEMPLATES,
    get_trust_clause_configs: storedReply(STORED),
    get_trust: trust("t1", "Smith Family Trust"),
    get_amendment_clauses_for_terms: "[]",
    save_trust_clause_configs: null,
    generate_terms_command: () => `Terms #${++generation}`,
    update_trust_terms: null,
    toggle_amendment_clause_in_terms: null,
    lock_app: null,
  });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("loading", () => {
  it("shows the stored configuration of the active tab, every clause collapsed", async () => {
    await openDialog();
    expect(native.names()).toEqual(["get_templates", "get_trust_clause_configs", "get_amendment_clauses_for_terms"]);
    expect(screen.getByRole("tab", { name: "Core" })).toHaveAttribute("aria-selected", "true");
    expect(screen.getAllByRole("article")).toHaveLength(2);
    expect(card("Trust Declaration")).not.toHaveTextContent("(not included)");
    expect(within(card("Trust Declaration")).getByRole("button", { name: /^Expand\b/ })).toBeInTheDocument();
    expect(screen.queryByRole("textbox")).toBeNull();
    tab("Trustee");
    expect(card("Trustee Appointment")).toHaveTextContent("(not included)");
  });

  it('a stored "[]" shows the default list for the trust type, stored whole with the first change', async () => {
    native.set("get_trust_clause_configs", '{"clauses":"[]"}');
    native.set("get_trust", trust("t1", "Smith Family Trust", { type: "irrevocable" }));
    await openDialog();
    expect(native.argsOf("get_trust")).toEqual([{ id: "t1" }]);
    expect(card("Revocability Statement")).toHaveTextContent("(not included)");
    expect(card("Irrevocability Statement")).not.toHaveTextContent("(not included)");
    expect(native.argsOf("save_trust_clause_configs")).toEqual([]);
    fireEvent.click(within(card("Trust Declaration")).getByRole("checkbox", { name: /^Include\b/ }));
    await flush();
    expect(savedConfigs()).toEqual([
      [
        entry("trust_declaration", "core", false, 1),
        entry("revocability_statement", "core", false, 2),
        entry("irrevocability_statement", "core", true, 3),
        entry("trustee_appointment", "trustee", false, 4),
        entry("age_based_vesting", "distribution", false, 5),
      ],
    ]);
  });

  it.each([
    ["not JSON", "{oops"],
    ["a clauses text that is not JSON", '{"clauses":"[{"}'],
  ])("a reply that is %s falls back to the default list", async (_name, reply) => {
    native.set("get_trust_clause_configs", reply);
    native.set("get_trust", fails("no such trust"));
    await openDialog();
    expect(console.warn).toHaveBeenCalledWith("No saved clause configs found, using defaults:", expect.anything());
    expect(console.warn).toHaveBeenCalledWith("Could not fetch trust type for clause filtering:", "no such trust");
    // "living": the irrevocability statement is listed but left out.
    expect(card("Irrevocability Statement")).toHaveTextContent("(not included)");
    expect(card("Revocability Statement")).not.toHaveTextContent("(not included)");
  });

  it("an unreadable amendment-clause reply is only a warning", async () => {
    native.set("get_amendment_clauses_for_terms", "<html>");
    await openDialog();
    expect(console.warn).toHaveBeenCalledWith("Failed to load amendment clauses:", expect.anything());
    expect(card("Trust Declaration")).toBeInTheDocument();
  });

  it("closes only through × and Done", async () => {
    const { dialog } = await openDialog();
    fireEvent.keyDown(dialog, { key: "Escape" });
    fireEvent.mouseDown(dialog.parentElement!);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(within(dialog).getByRole("button", { name: "Close" }));
    await flush();
    fireEvent.click(within(dialog).getByRole("button", { name: "Done" }));
    await flush();
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe("save and sync", () => {
  it("a toggle stores the whole configuration, regenerates and stores the terms, and hands them back", async () => {
    await openDialog();
    fireEvent.click(within(card("Revocability Statement")).getByRole("checkbox", { name: /^Include\b/ }));
    expect(screen.getByText("Syncing...")).toBeInTheDocument();
    await flush();
    expect(native.names().slice(3)).toEqual([
      "save_trust_clause_configs",
      "generate_terms_command",
      "update_trust_terms",
    ]);
    expect(native.argsOf("save_trust_clause_configs")[0].trustId).toBe("t1");
    expect(savedConfigs()[0]).toEqual([STORED[0], { ...STORED[1], is_included: false }, STORED[2], STORED[3]]);
    expect(native.argsOf("update_trust_terms")).toEqual([{ trustId: "t1", terms: "Terms #1" }]);
    expect(onTermsUpdated).toHaveBeenCalledWith("Terms #1");
    expect(screen.getByText("Synced")).toBeInTheDocument();
    await wait(2000);
    expect(screen.queryByText("Synced")).toBeNull();
  });

  it("overlapping saves run one after the other, in order, the newest configuration last", async () => {
    const releases: (() => void)[] = [];
    native.set("save_trust_clause_configs", () => new Promise<null>((resolve) => releases.push(() => resolve(null))));
    await openDialog();
    fireEvent.click(within(card("Trust Declaration")).getByRole("checkbox", { name: /^Include\b/ }));
    fireEvent.click(within(card("Revocability Statement")).getByRole("checkbox", { name: /^Include\b/ }));
    await flush();
    expect(native.argsOf("save_trust_clause_configs")).toHaveLength(1);
    releases[0]();
    await flush();
    expect(native.names().slice(3)).toEqual([
      "save_trust_clause_configs",
      "generate_terms_command",
      "update_trust_terms",
      "save_trust_clause_configs",
    ]);
    expect(screen.getByText("Syncing...")).toBeInTheDocument();
    releases[1]();
    await flush();
    const [first, second] = savedConfigs();
    expect(first.map((e) => e.is_included)).toEqual([false, true, false, true]);
    expect(second.map((e) => e.is_included)).toEqual([false, false, false, true]);
    expect(onTermsUpdated.mock.calls).toEqual([["Terms #1"], ["Terms #2"]]);
    expect(screen.getByText("Synced")).toBeInTheDocument();
  });

  it("a failure stops the steps after it and resets the status", async () => {
    native.set("save_trust_clause_configs", fails("database is locked"));
    await openDialog();
    fireEvent.click(within(card("Trust Declaration")).getByRole("checkbox", { name: /^Include\b/ }));
    await flush();
    expect(native.names()).not.toContain("generate_terms_command");
    expect(console.error).toHaveBeenCalledWith("Save and sync failed:", "database is locked");
    expect(onTermsUpdated).not.toHaveBeenCalled();
    expect(screen.queryByText("Syncing...")).toBeNull();
    expect(card("Trust Declaration")).toHaveTextContent("(not included)");
  });
});

describe("wording", () => {
  async function editDeclaration() {
    const view = await openDialog();
    expand("Trust Declaration");
    return { ...view, editor: within(card("Trust Declaration")).getByRole("textbox", { name: "Trust Declaration" }) };
  }

  it("typing stores the configuration once, 3 s after the last keystroke, with the whole text", async () => {
    const { editor } = await editDeclaration();
    typeAtEnd(editor, "a");
    await wait(1000);
    typeAtEnd(editor, "b");
    await wait(2999);
    expect(native.argsOf("save_trust_clause_configs")).toEqual([]);
    await wait(1);
    expect(savedConfigs()).toHaveLength(1);
    expect(savedConfigs()[0][0]).toEqual({
      ...STORED[0],
      custom_text: "Known as {{TRUST_NAME}} from {{EFFECTIVE_DATE}}.ab",
    });
    expect(onTermsUpdated).toHaveBeenCalledWith("Terms #1");
  });

  it("clearing the wording stores null", async () => {
    const { editor } = await editDeclaration();
    editor.replaceChildren();
    fireEvent.input(editor);
    await wait(3000);
    expect(savedConfigs()[0][0].custom_text).toBeNull();
  });

  it("Reset to Default stores null at once and regenerates", async () => {
    native.set(
      "get_trust_clause_configs",
      storedReply([{ ...STORED[0], custom_text: "Own words" }, ...STORED.slice(1)]),
    );
    const { editor } = await editDeclaration();
    expect(editor.textContent).toBe("Own words");
    fireEvent.click(within(card("Trust Declaration")).getByRole("button", { name: /^Reset to Default/ }));
    await flush();
    expect(savedConfigs()).toEqual([[STORED[0], ...STORED.slice(1)]]);
    expect(native.argsOf("update_trust_terms")).toHaveLength(1);
    expect(editor.textContent).toBe("Known as {{TRUST_NAME}} from {{EFFECTIVE_DATE}}.");
  });

  it.each([
    ["the dialog's owner goes away", async (view: { unmount: () => void }) => view.unmount()],
    ["the app locks", async () => act(() => useAppStore.getState().lock())],
  ])("a pending wording change is stored at once when %s", async (_name, leave) => {
    useAppStore.setState({ hasPassphrase: true, isLocked: false });
    const view = await editDeclaration();
    typeAtEnd(view.editor, "!");
    await leave(view);
    await flush();
    expect(savedConfigs()).toHaveLength(1);
    expect(savedConfigs()[0][0].custom_text).toBe("Known as {{TRUST_NAME}} from {{EFFECTIVE_DATE}}.!");
    await wait(5000);
    expect(savedConfigs()).toHaveLength(1);
  });

  it("a pending wording change goes to its own trust when the trust changes", async () => {
    const view = await editDeclaration();
    typeAtEnd(view.editor, "!");
    native.set("get_trust_clause_configs", storedReply([entry("trust_declaration", "core", false, 1)]));
    view.rerender(<ClauseEditorDialog trustId="t2" isOpen onClose={onClose} onTermsUpdated={onTermsUpdated} />);
    await flush();
    expect(native.argsOf("save_trust_clause_configs").map((a) => a.trustId)).toEqual(["t1"]);
    expect(savedConfigs()[0][0].custom_text).toBe("Known as {{TRUST_NAME}} from {{EFFECTIVE_DATE}}.!");
    expect(native.argsOf("get_trust_clause_configs").at(-1)).toEqual({ trustId: "t2" });
    expect(card("Trust Declaration")).toHaveTextContent("(not included)");
    // Terms of the old trust are not handed to the new one's panel.
    expect(onTermsUpdated).not.toHaveBeenCalled();
  });

  it.each(["Done", "Close"])(
    "%s stores a pending wording change and hands its terms back before closing",
    async (button) => {
      const view = await editDeclaration();
      typeAtEnd(view.editor, "!");
      let answer: (value: unknown) => void = () => {};
      native.set("update_trust_terms", () => new Promise((resolve) => (answer = resolve)));
      fireEvent.click(within(view.dialog).getByRole("button", { name: button }));
      await flush();
      expect(savedConfigs()[0][0].custom_text).toBe("Known as {{TRUST_NAME}} from {{EFFECTIVE_DATE}}.!");
      // Not done while the regenerated terms are still on their way.
      expect(onClose).not.toHaveBeenCalled();
      answer(null);
      await flush();
      expect(onTermsUpdated.mock.calls).toEqual([["Terms #1"]]);
      expect(onClose).toHaveBeenCalledTimes(1);
      expect(onTermsUpdated.mock.invocationCallOrder[0]).toBeLessThan(onClose.mock.invocationCallOrder[0]);
      // Nothing arrives later.
      await wait(10_000);
      expect(onTermsUpdated).toHaveBeenCalledTimes(1);
      expect(savedConfigs()).toHaveLength(1);
    },
  );

  it("closing keeps the pending wording change, and reopening stores it before reading", async () => {
    const view = await editDeclaration();
    typeAtEnd(view.editor, "?");
    view.rerender(<ClauseEditorDialog trustId="t1" isOpen={false} onClose={onClose} onTermsUpdated={onTermsUpdated} />);
    expect(screen.queryByRole("dialog")).toBeNull();
    view.rerender(<ClauseEditorDialog trustId="t1" isOpen onClose={onClose} onTermsUpdated={onTermsUpdated} />);
    await flush();
    const order = native.names().slice(3);
    expect(order.indexOf("save_trust_clause_configs")).toBeLessThan(order.indexOf("get_trust_clause_configs"));
    expect(savedConfigs()[0][0].custom_text).toBe("Known as {{TRUST_NAME}} from {{EFFECTIVE_DATE}}.?");
  });

  it("lists the template's placeholders with their descriptions", async () => {
    await openDialog();
    tab("Trustee");
    fireEvent.click(within(card("Trustee Appointment")).getByRole("checkbox", { name: /^Include\b/ }));
    await flush();
    expand("Trustee Appointment");
    fireEvent.click(within(card("Trustee Appointment")).getByRole("button", { name: /^Variables of/ }));
    const items = within(card("Trustee Appointment"))
      .getAllByRole("listitem")
      .map((li) => li.textContent);
    expect(items).toEqual(["{{TRUSTEE_NAME}} Name of the primary trustee", "{{MYSTERY}} (no description)"]);
    tab("Core");
    expand("Revocability Statement");
    fireEvent.click(within(card("Revocability Statement")).getByRole("button", { name: /^Variables of/ }));
    expect(card("Revocability Statement")).toHaveTextContent("No variables used in this clause.");
  });
});

describe("vesting age", () => {
  it("shows 25 for the untouched clause and stores the template text with the entered age", async () => {
    await openDialog();
    tab("Distribution");
    expand("Age-Based Vesting");
    const field = screen.getByRole("spinbutton", { name: "Vesting Age" });
    expect(field).toHaveValue(25);
    expect(field).toHaveAttribute("min", "18");
    expect(field).toHaveAttribute("max", "99");
    fireEvent.change(field, { target: { value: "30" } });
    expect(screen.getByRole("spinbutton", { name: "Vesting Age" })).toHaveValue(30);
    await wait(3000);
    expect(savedConfigs()[0][3].custom_text).toBe(
      "Upon reaching the age of 30, under the {{TRUST_NAME}}; before age 30 at discretion.",
    );
    expect(screen.getByRole("textbox", { name: "Age-Based Vesting" }).textContent).toBe(
      "Upon reaching the age of 30, under the {{TRUST_NAME}}; before age 30 at discretion.",
    );
  });

  it("keeps an age outside 18 to 99 out of the wording and says so under the field", async () => {
    await openDialog();
    tab("Distribution");
    expand("Age-Based Vesting");
    const field = () => screen.getByRole("spinbutton", { name: "Vesting Age" });
    fireEvent.change(field(), { target: { value: "30" } });
    await wait(3000);
    const stored = "Upon reaching the age of 30, under the {{TRUST_NAME}}; before age 30 at discretion.";
    expect(savedConfigs().at(-1)![3].custom_text).toBe(stored);
    for (const age of ["150", "17", "0", "25.5"]) {
      fireEvent.change(field(), { target: { value: age } });
      expect(field()).toHaveValue(Number(age));
      expect(field()).toHaveAccessibleDescription(/^Vesting age must be a whole number from 18 to 99/);
    }
    await wait(3000);
    expect(savedConfigs().at(-1)![3].custom_text).toBe(stored);
    expect(screen.getByRole("textbox", { name: "Age-Based Vesting" }).textContent).toBe(stored);

    fireEvent.change(field(), { target: { value: "99" } });
    expect(screen.queryByText(/Vesting age must be/)).not.toBeInTheDocument();
    await wait(3000);
    expect(savedConfigs().at(-1)![3].custom_text).toContain("age of 99,");
  });

  it("shows the age the wording states again after Reset to Default", async () => {
    await openDialog();
    tab("Distribution");
    expand("Age-Based Vesting");
    const field = () => screen.getByRole("spinbutton", { name: "Vesting Age" });
    fireEvent.change(field(), { target: { value: "150" } });
    fireEvent.click(within(card("Age-Based Vesting")).getByRole("button", { name: /^Reset to Default/ }));
    expect(field()).toHaveValue(25);
    expect(screen.queryByText(/Vesting age must be/)).not.toBeInTheDocument();
  });
});

describe("amendment tab", () => {
  it("with no amendment clauses and no global ones shows only the hint", async () => {
    native.set(
      "get_templates",
      TEMPLATES.filter((t) => t.category !== "amendment"),
    );
    await openDialog();
    tab("Amendment Clauses");
    expect(screen.getByText("No amendment clauses yet. Create one from the Amendments page.")).toBeInTheDocument();
    expect(screen.queryAllByRole("article")).toEqual([]);
  });

  it("ticking a global clause appends it with the next order; unticking removes it", async () => {
    await openDialog();
    tab("Amendment Clauses");
    const global = card("Amendment: First Amendment");
    expect(global).toHaveTextContent("Global");
    expect(global).toHaveTextContent("(not included)");
    fireEvent.click(within(global).getByRole("checkbox", { name: /^Include\b/ }));
    await flush();
    expect(savedConfigs()[0]).toEqual([
      ...STORED,
      { clause_id: "amendment_global_c1", category: "amendment", is_included: true, custom_text: null, order: 5 },
    ]);
    // Listed twice now: as a configuration entry and as the global card.
    expect(screen.getAllByRole("article", { name: "Amendment: First Amendment" })).toHaveLength(2);
    const globalCard = screen.getAllByRole("article", { name: "Amendment: First Amendment" })[1];
    expect(globalCard).toHaveTextContent("Global wording.");
    fireEvent.click(within(globalCard).getByRole("checkbox", { name: /^Include\b/ }));
    await flush();
    expect(savedConfigs()[1]).toEqual(STORED);
  });

  it("including a trust's amendment clause toggles it and regenerates the terms", async () => {
    native.set(
      "get_amendment_clauses_for_terms",
      JSON.stringify([clauseForTerms("c1", "First Amendment", "New wording")]),
    );
    await openDialog();
    tab("Amendment Clauses");
    const clause = card("First Amendment");
    expect(clause).toHaveTextContent("(not included)");
    fireEvent.click(within(clause).getByRole("checkbox", { name: /^Include\b/ }));
    await flush();
    expect(native.calls.slice(3)).toEqual([
      { name: "toggle_amendment_clause_in_terms", args: { clauseId: "c1", isIncluded: true } },
      { name: "generate_terms_command", args: { trustId: "t1" } },
      { name: "update_trust_terms", args: { trustId: "t1", terms: "Terms #1" } },
    ]);
    expect(onTermsUpdated).toHaveBeenCalledWith("Terms #1");
    expect(card("First Amendment")).toHaveTextContent("New wording");
    expect(card("First Amendment")).not.toHaveTextContent("(not included)");
  });

  it("a failed toggle changes nothing", async () => {
    native.set("get_amendment_clauses_for_terms", JSON.stringify([clauseForTerms("c1", "", "New wording")]));
    native.set("toggle_amendment_clause_in_terms", fails("boom"));
    await openDialog();
    tab("Amendment Clauses");
    fireEvent.click(within(card("Amendment Clause")).getByRole("checkbox", { name: /^Include\b/ }));
    await flush();
    expect(console.error).toHaveBeenCalledWith("Failed to toggle amendment clause:", "boom");
    expect(native.names()).not.toContain("generate_terms_command");
    expect(card("Amendment Clause")).toHaveTextContent("(not included)");
  });
});
