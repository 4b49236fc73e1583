// Drives the variable editor the way a browser does: the text changes in the DOM, then an
// input event follows.
import { fireEvent } from "@testing-library/react";

function endMarker(editor: HTMLElement): ChildNode | null {
  const last = editor.lastChild;
  return last && last.nodeName === "BR" ? last : null;
}

/** Types text at the end of the editor's content. */
export function typeAtEnd(editor: HTMLElement, text: string): void {
  const marker = endMarker(editor);
  const before = marker ? marker.previousSibling : editor.lastChild;
  if (before && before.nodeType === Node.TEXT_NODE) (before as Text).appendData(text);
  else editor.insertBefore(document.createTextNode(text), marker);
  fireEvent.input(editor);
}

/** Puts the caret at the end of the editor's content. */
export function caretAtEnd(editor: HTMLElement): void {
  const range = document.createRange();
  const marker = endMarker(editor);
  if (marker) range.setStartBefore(marker);
  else range.selectNodeContents(editor);
  range.collapse(true);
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
