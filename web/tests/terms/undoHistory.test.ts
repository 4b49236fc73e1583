import { describe, expect, it } from "vitest";
import {
  GROUP_PAUSE_MS,
  HISTORY_LIMIT,
  beforeEdit,
  caretAfterChange,
  createUndoHistory,
  redo,
  undo,
} from "../../src/terms/undoHistory";

/** An editor's text with its history: each edit as the editor reports it. */
function editor(start: string) {
  const history = createUndoHistory();
  let text = start;
  let reads = 0;
  return {
    history,
    get text() {
      return text;
    },
    get reads() {
      return reads;
    },
    edit(kind: string, next: string, at: number) {
      beforeEdit(history, kind, at, () => {
        reads += 1;
        return text;
      });
      text = next;
    },
    undo() {
      const back = undo(history, text);
      if (back !== null) text = back;
      return back;
    },
    redo() {
      const again = redo(history, text);
      if (again !== null) text = again;
      return again;
    },
  };
}

describe("undo history", () => {
  it("brings back a placeholder removed by one Backspace, and redoes its removal", () => {
    const e = editor("Name {{GRANTOR_NAME}}, residing at {{GRANTOR_ADDRESS}}");
    e.edit("deleteContentBackward", "Name , residing at {{GRANTOR_ADDRESS}}", 0);
    expect(e.undo()).toBe("Name {{GRANTOR_NAME}}, residing at {{GRANTOR_ADDRESS}}");
    expect(e.redo()).toBe("Name , residing at {{GRANTOR_ADDRESS}}");
    expect(e.undo()).toBe("Name {{GRANTOR_NAME}}, residing at {{GRANTOR_ADDRESS}}");
    expect(e.undo()).toBeNull();
  });

  it("undoes a run of typing as one step, and reads the text once for it", () => {
    const e = editor("A");
    e.edit("insertText", "Ab", 0);
    e.edit("insertText", "Abc", 150);
    e.edit("insertText", "Abcd", 300);
    expect(e.reads).toBe(1);
    expect(e.undo()).toBe("A");
  });

  it("starts a new step after a pause, or when the kind of edit changes", () => {
    const e = editor("");
    e.edit("insertText", "a", 0);
    e.edit("insertText", "ab", 0 + GROUP_PAUSE_MS + 1);
    e.edit("deleteContentBackward", "a", GROUP_PAUSE_MS + 100);
    e.edit("insertText", "ax", GROUP_PAUSE_MS + 200);
    expect([e.undo(), e.undo(), e.undo(), e.undo(), e.undo()]).toEqual(["a", "ab", "a", "", null]);
  });

  it("forgets what was undone once a new edit is made", () => {
    const e = editor("one");
    e.edit("insertParagraph", "one\n", 0);
    e.undo();
    e.edit("insertFromPaste", "one two", 10);
    expect(e.redo()).toBeNull();
    expect(e.undo()).toBe("one");
  });

  it("skips edits that changed nothing", () => {
    const e = editor("x");
    e.edit("deleteContentBackward", "x", 0); // Backspace at the very start
    e.edit("insertParagraph", "x\n", 2000);
    expect(e.undo()).toBe("x");
    expect(e.undo()).toBeNull();
  });

  it("keeps the latest steps only", () => {
    const e = editor("0");
    for (let i = 1; i <= HISTORY_LIMIT + 5; i += 1) e.edit("insertParagraph", String(i), i);
    let steps = 0;
    while (e.undo() !== null) steps += 1;
    expect(steps).toBe(HISTORY_LIMIT);
    expect(e.text).toBe("5");
  });
});

describe("caretAfterChange", () => {
  it.each([
    ["after a placeholder that comes back", "Name , at", "Name {{X}}, at", 10],
    ["where typed letters went away", "Abcd", "A", 1],
    ["after the changed middle", "a-b", "aXYb", 3],
    ["at the end of an emptied text", "abc", "", 0],
  ])("%s", (_name, from, to, caret) => {
    expect(caretAfterChange(from, to)).toBe(caret);
  });
});
