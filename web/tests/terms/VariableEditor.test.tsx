import { act, fireEvent, render, screen } from "@testing-library/react";
import { createRef } from "react";
import { describe, expect, it, vi } from "vitest";
import { caretOffset, readText, textToNodes } from "../../src/terms/editorDom";
import { VariableEditor, type VariableEditorHandle } from "../../src/terms/VariableEditor";
import { badges, caretAtEnd, caretIn, typeAtEnd } from "./editorHelpers";
import { seedTemplateTexts } from "./seedTemplates";

const renderLine = (text: string) => textToNodes(document, text);

function renderEditor(value: string, onChange = vi.fn()) {
  const ref = createRef<VariableEditorHandle>();
  const view = render(<VariableEditor value={value} onChange={onChange} ref={ref} aria-label="Text" />);
  return { ...view, ref, onChange, editor: screen.getByRole("textbox", { name: "Text" }) };
}

describe("VariableEditor reading back", () => {
  it.each(seedTemplateTexts().map((t) => [t.id, t.text]))("the seed text of %s comes back unchanged", (_id, text) => {
    const { ref } = renderEditor(text);
    expect(ref.current!.getText()).toBe(text);
  });

  it.each([
    ["angle brackets and ampersands", "<b>bold</b> & <script>alert(1)</script> &amp; &lt;{{TRUST_NAME}}&gt;"],
    ["white space and line breaks", "  two  blanks\n\n\tTab\nend with newline\n"],
    ["braces that are no placeholder", "{{ TRUST_NAME }} {TRUST_NAME} {{}} {{{TRUST_NAME}}} {{lower_case9}}"],
    ["adjacent placeholders", "{{A}}{{B}}{{C}}"],
    ["only a line break", "\n"],
    ["nothing", ""],
  ])("%s come back unchanged", (_name, text) => {
    const { ref, editor } = renderEditor(text);
    expect(ref.current!.getText()).toBe(text);
    // Nothing of the text became an element: only lines, badges and empty lines' breaks.
    for (const el of editor.querySelectorAll("*")) {
      expect(el.hasAttribute("data-variable") || el.tagName === "BR" || el.tagName === "DIV").toBe(true);
    }
  });

  it("shows each placeholder as a badge that cannot be edited, braces included", () => {
    const { editor } = renderEditor("Grantor: {{GRANTOR_NAME}}, {{UNKNOWN_NAME}}.");
    expect(badges(editor)).toEqual(["GRANTOR_NAME", "UNKNOWN_NAME"]);
    const badge = editor.querySelector("[data-variable]")!;
    expect(badge.textContent).toBe("{{GRANTOR_NAME}}");
    expect(badge.getAttribute("contenteditable")).toBe("false");
    expect(badge).toHaveClass("variable-badge");
    expect(editor).toHaveClass("variable-editor");
  });

  it("reports the whole text with a typed letter, and the caller's echo does not redraw", () => {
    const onChange = vi.fn();
    const { editor, rerender } = renderEditor("Word {{GRANTOR_NAME}},", onChange);
    const badge = editor.querySelector("[data-variable]");
    typeAtEnd(editor, "x");
    expect(onChange).toHaveBeenLastCalledWith("Word {{GRANTOR_NAME}},x");
    rerender(<VariableEditor value="Word {{GRANTOR_NAME}},x" onChange={onChange} aria-label="Text" />);
    expect(editor.querySelector("[data-variable]")).toBe(badge);
  });

  it("redraws for a new value from outside", async () => {
    const { editor, rerender, ref } = renderEditor("old {{A}}");
    await act(() => new Promise((r) => setTimeout(r, 1)));
    rerender(<VariableEditor value="new {{B}} <i>" ref={ref} aria-label="Text" />);
    expect(badges(editor)).toEqual(["B"]);
    expect(ref.current!.getText()).toBe("new {{B}} <i>");
  });

  it("gives a lazy reader per change instead of the text", () => {
    const onEdit = vi.fn();
    render(<VariableEditor value="abc" onEdit={onEdit} aria-label="Text" />);
    const editor = screen.getByRole("textbox", { name: "Text" });
    typeAtEnd(editor, "d");
    expect(onEdit).toHaveBeenCalledTimes(1);
    const read = onEdit.mock.calls[0][0] as () => string;
    typeAtEnd(editor, "e");
    expect(read()).toBe("abcde");
  });

  it("turns Enter into a line break of the text", () => {
    const { editor, onChange } = renderEditor("ab");
    caretAtEnd(editor);
    fireEvent.keyDown(editor, { key: "Enter" });
    expect(onChange).toHaveBeenLastCalledWith("ab\n");
    typeAtEnd(editor, "c");
    expect(onChange).toHaveBeenLastCalledWith("ab\nc");
  });

  it("Enter in the middle of a line moves the rest, badges included, to a new line", () => {
    const { editor, onChange } = renderEditor("one {{A}} two\nthree");
    caretIn(editor.firstChild!.firstChild!, 2);
    fireEvent.keyDown(editor, { key: "Enter", shiftKey: true });
    expect(onChange).toHaveBeenLastCalledWith("on\ne {{A}} two\nthree");
    expect(badges(editor)).toEqual(["A"]);
  });

  it("Enter in loose text a browser typed into an emptied editor splits it into two lines", () => {
    const { editor, onChange } = renderEditor("");
    const loose = document.createTextNode("abcd");
    editor.replaceChildren(loose, document.createElement("div"));
    editor.lastChild!.appendChild(document.createTextNode("next"));
    caretIn(loose, 2);
    fireEvent.keyDown(editor, { key: "Enter" });
    expect(onChange).toHaveBeenLastCalledWith("ab\ncd\nnext");
  });

  it("Enter over a selection across lines replaces it by one line break", () => {
    const { editor, onChange } = renderEditor("abc\ndef\nghi");
    const range = document.createRange();
    range.setStart(editor.children[0].firstChild!, 1);
    range.setEnd(editor.children[1].firstChild!, 2);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    fireEvent.keyDown(editor, { key: "Enter" });
    expect(onChange).toHaveBeenLastCalledWith("a\nf\nghi");
  });
});

describe("joining lines with Backspace and Delete", () => {
  /** The caret at the start (Backspace) or the end (Delete) of a line, as a browser puts it. */
  function caretAtEdge(editor: HTMLElement, line: number, key: string): void {
    const div = editor.children[line];
    if (key === "Backspace") return caretIn(div, 0);
    const last = div.lastChild;
    if (last && last.nodeType === Node.TEXT_NODE) return caretIn(last, (last as Text).data.length);
    caretIn(div, div.childNodes.length - (last?.nodeName === "BR" ? 1 : 0));
  }

  it.each<[string, string, string, number, string]>([
    ["a line starting with a badge", "Backspace", "left\n{{TRUST_NAME}}right", 1, "left{{TRUST_NAME}}right"],
    ["a line starting with a badge", "Delete", "left\n{{TRUST_NAME}}right", 0, "left{{TRUST_NAME}}right"],
    ["a line ending with a badge", "Backspace", "left{{TRUST_NAME}}\nright", 1, "left{{TRUST_NAME}}right"],
    ["a line ending with a badge", "Delete", "left{{TRUST_NAME}}\nright", 0, "left{{TRUST_NAME}}right"],
    [
      "two badges meeting",
      "Backspace",
      "a {{GRANTOR_NAME}}\n{{TRUST_NAME}} b",
      1,
      "a {{GRANTOR_NAME}}{{TRUST_NAME}} b",
    ],
    ["two badges meeting", "Delete", "a {{GRANTOR_NAME}}\n{{TRUST_NAME}} b", 0, "a {{GRANTOR_NAME}}{{TRUST_NAME}} b"],
    [
      "a line that is only a badge, onto the line above",
      "Backspace",
      "left\n{{TRUST_NAME}}\nright",
      1,
      "left{{TRUST_NAME}}\nright",
    ],
    [
      "a line that is only a badge, with the line below",
      "Delete",
      "left\n{{TRUST_NAME}}\nright",
      1,
      "left\n{{TRUST_NAME}}right",
    ],
    ["an empty line", "Backspace", "a\n\n{{TRUST_NAME}}", 2, "a\n{{TRUST_NAME}}"],
    ["an empty line", "Delete", "{{TRUST_NAME}}\n\nb", 0, "{{TRUST_NAME}}\nb"],
  ])("%s (%s) keeps every character and badge", (_case, key, text, line, joined) => {
    const { editor, onChange } = renderEditor(text);
    caretAtEdge(editor, line, key);
    const seam = caretOffset(editor)! - (key === "Backspace" ? 1 : 0);
    const prevented = !fireEvent.keyDown(editor, { key });
    expect(prevented).toBe(true);
    expect(onChange).toHaveBeenLastCalledWith(joined);
    expect(readText(editor)).toBe(joined);
    expect(badges(editor)).toEqual([...joined.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]));
    expect(caretOffset(editor)).toBe(seam);
    // Typing at the seam continues the joined line.
    const caret = document.getSelection()!.getRangeAt(0);
    caret.insertNode(document.createTextNode("X"));
    fireEvent.input(editor);
    expect(onChange).toHaveBeenLastCalledWith(joined.slice(0, seam) + "X" + joined.slice(seam));
  });

  it("leaves Backspace and Delete inside a line, and at the text's ends, to the browser", () => {
    const { editor, onChange } = renderEditor("ab\n{{TRUST_NAME}}cd");
    for (const [node, offset, key] of [
      [editor.children[0].firstChild!, 1, "Backspace"],
      [editor.children[0].firstChild!, 0, "Backspace"],
      [editor.children[1].lastChild!, 2, "Delete"],
      [editor.children[1].lastChild!, 0, "Backspace"],
    ] as const) {
      caretIn(node, offset);
      expect(fireEvent.keyDown(editor, { key })).toBe(true);
    }
    expect(onChange).not.toHaveBeenCalled();
  });

  it("joins through the text where the browser left loose content beside the lines", () => {
    const { editor, onChange } = renderEditor("");
    const loose = document.createTextNode("left");
    const line = document.createElement("div");
    editor.replaceChildren(loose, line);
    line.append(...renderLine("{{TRUST_NAME}}right"));
    caretIn(loose, 4);
    fireEvent.keyDown(editor, { key: "Delete" });
    expect(onChange).toHaveBeenLastCalledWith("left{{TRUST_NAME}}right");
    expect(caretOffset(editor)).toBe(4);
  });
});

describe("reading back what a browser leaves", () => {
  function h(tag: string, ...children: (Node | string)[]): HTMLElement {
    const el = document.createElement(tag);
    el.append(...children);
    return el;
  }
  const badge = (name: string) => {
    const el = h("span", `{{${name}}}`);
    el.setAttribute("data-variable", name);
    return el;
  };
  const br = () => h("br");

  it.each<[string, () => (Node | string)[], string]>([
    ["lines with an empty one", () => [h("div", "abc"), h("div", br()), h("div", "d")], "abc\n\nd"],
    ["a line's closing placeholder break", () => [h("div", "abc", br())], "abc"],
    ["a break inside a line", () => [h("div", "a", br(), "b")], "a\nb"],
    ["loose text with line feeds", () => ["abc\ndef"], "abc\ndef"],
    ["loose text before a line", () => ["ab", h("div", "c")], "ab\nc"],
    ["an empty text between lines", () => [h("div", "a"), "", h("div", "b")], "a\nb"],
    ["nested lines", () => [h("div", h("div", "a"), h("div", "b"))], "a\nb"],
    ["only a placeholder break", () => [br()], ""],
    ["a badge whose shown text was changed", () => [h("div", "x ", badge("TRUST_NAME"), " y")], "x {{TRUST_NAME}} y"],
    ["markup a browser wrapped around text", () => [h("div", h("b", "bold"), h("span", " & more"))], "bold & more"],
  ])("%s", (_name, build, text) => {
    expect(readText(h("div", ...build()))).toBe(text);
  });
});

describe("VariableEditor keys and paste", () => {
  it("Backspace and Delete do nothing with the caret inside a badge", () => {
    const { editor } = renderEditor("Name {{TRUST_NAME}} here");
    const badgeText = editor.querySelector("[data-variable]")!.firstChild!;
    caretIn(badgeText, 4);
    expect(fireEvent.keyDown(editor, { key: "Backspace" })).toBe(false);
    expect(fireEvent.keyDown(editor, { key: "Delete" })).toBe(false);
  });

  it("a paste over a selection across lines replaces it, leaving one line", () => {
    const { editor, onChange } = renderEditor("abc\ndef");
    const range = document.createRange();
    range.setStart(editor.children[0].firstChild!, 2);
    range.setEnd(editor.children[1].firstChild!, 1);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    fireEvent.paste(editor, { clipboardData: { getData: () => "{{X}}" } });
    expect(onChange).toHaveBeenLastCalledWith("ab{{X}}ef");
  });

  it("Backspace outside a badge is left to the browser", () => {
    const { editor } = renderEditor("Name {{TRUST_NAME}} here");
    caretAtEnd(editor);
    expect(fireEvent.keyDown(editor, { key: "Backspace" })).toBe(true);
  });

  it("a paste inserts plain text and turns its placeholders into badges", async () => {
    vi.useFakeTimers();
    try {
      const { editor, onChange, ref } = renderEditor("Start ");
      caretAtEnd(editor);
      const getData = vi.fn((type: string) => (type === "text/plain" ? "of {{TRUST_NAME}} & <b>x</b>\r\nend" : ""));
      const notPrevented = fireEvent.paste(editor, { clipboardData: { getData } });
      expect(notPrevented).toBe(false);
      expect(onChange).toHaveBeenLastCalledWith("Start of {{TRUST_NAME}} & <b>x</b>\nend");
      expect(badges(editor)).toEqual([]);
      await act(() => vi.advanceTimersByTimeAsync(0));
      expect(badges(editor)).toEqual(["TRUST_NAME"]);
      expect(ref.current!.getText()).toBe("Start of {{TRUST_NAME}} & <b>x</b>\nend");
      expect(editor.querySelector("b")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("VariableEditor undo and redo", () => {
  /** An edit as the engine makes one: announced, done in the DOM, then reported. */
  function engineEdit(editor: HTMLElement, inputType: string, change: () => void) {
    const announced = new InputEvent("beforeinput", { inputType, bubbles: true, cancelable: true });
    editor.dispatchEvent(announced);
    change();
    fireEvent.input(editor);
  }
  const press = (editor: HTMLElement, key: string, keys: { shiftKey?: boolean } = {}) =>
    fireEvent.keyDown(editor, { key, ctrlKey: true, ...keys });

  it("Ctrl+Z brings back a badge removed by Backspace, as a badge, and reports the text; redo removes it again", () => {
    const text = "I, {{GRANTOR_NAME}}, residing at {{GRANTOR_ADDRESS}}";
    const { editor, onChange } = renderEditor(text);
    engineEdit(editor, "deleteContentBackward", () => editor.querySelector("[data-variable]")!.remove());
    const removed = "I, , residing at {{GRANTOR_ADDRESS}}";
    expect(onChange).toHaveBeenLastCalledWith(removed);

    press(editor, "z");
    expect(onChange).toHaveBeenLastCalledWith(text);
    expect(badges(editor)).toEqual(["GRANTOR_NAME", "GRANTOR_ADDRESS"]);
    expect(caretOffset(editor)).toBe("I, {{GRANTOR_NAME}}".length);

    press(editor, "Z", { shiftKey: true });
    expect(onChange).toHaveBeenLastCalledWith(removed);
    press(editor, "z");
    press(editor, "y");
    expect(onChange).toHaveBeenLastCalledWith(removed);
  });

  it("undoes a typed word, and the engine's own undo is replaced by the editor's", () => {
    const { editor, onChange } = renderEditor("Terms");
    for (const ch of " ok") engineEdit(editor, "insertText", () => typeAtEnd(editor, ch));
    expect(onChange).toHaveBeenLastCalledWith("Terms ok");
    const menuUndo = new InputEvent("beforeinput", { inputType: "historyUndo", bubbles: true, cancelable: true });
    editor.dispatchEvent(menuUndo);
    expect(menuUndo.defaultPrevented).toBe(true);
    expect(onChange).toHaveBeenLastCalledWith("Terms");
  });

  it("never undoes across a text from outside", async () => {
    const onChange = vi.fn();
    const { editor, rerender } = renderEditor("first", onChange);
    engineEdit(editor, "insertText", () => typeAtEnd(editor, "!"));
    // Past the echo of the user's own edit.
    await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
    rerender(<VariableEditor value="regenerated" onChange={onChange} aria-label="Text" />);
    onChange.mockClear();
    press(editor, "z");
    expect(onChange).not.toHaveBeenCalled();
    expect(readText(editor)).toBe("regenerated");
  });
});
