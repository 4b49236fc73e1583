// Drives the variable editor the way a browser does: the text changes in the DOM, then an
// input event follows.
import { fireEvent } from "@testing-library/react";

function lastLine(editor: HTMLElement): HTMLElement {
  const last = editor.lastElementChild;
  if (last && last.tagName === "DIV") return last as HTMLElement;
  const line = document.createElement("div");
  editor.append(line);
  return line;
}

/** Types text at the end of the editor's content (the browser drops an empty line's <br>). */
export function typeAtEnd(editor: HTMLElement, text: string): void {
  const line = lastLine(editor);
  if (line.lastChild?.nodeName === "BR" && line.childNodes.length === 1) line.replaceChildren();
  const before = line.lastChild;
  if (before && before.nodeType === Node.TEXT_NODE) (before as Text).appendData(text);
  else line.append(document.createTextNode(text));
  fireEvent.input(editor);
}

/** Puts the caret at the end of the editor's content. */
export function caretAtEnd(editor: HTMLElement): void {
  const line = lastLine(editor);
  const range = document.createRange();
  range.selectNodeContents(line);
  range.collapse(false);
  if (line.lastChild?.nodeName === "BR") {
    range.setStartBefore(line.lastChild);
    range.collapse(true);
  }
  const selection = document.getSelection()!;
  selection.removeAllRanges();
  selection.addRange(range);
}

/** Puts the caret inside a node (a badge's text, for instance). */
export function caretIn(node: Node, offset: number): void {
  const range = document.createRange();
  range.setStart(node, offset);
  range.collapse(true);
  const selection = document.getSelection()!;
  selection.removeAllRanges();
  selection.addRange(range);
}

export function badges(editor: HTMLElement): string[] {
  return [...editor.querySelectorAll("[data-variable]")].map((b) => b.getAttribute("data-variable") ?? "");
}
