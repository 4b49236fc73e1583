// The DOM side of the variable editor: drawing a text as text nodes and placeholder badges,
// and reading it back. Nothing here ever parses text as markup.
import { PLACEHOLDER_PATTERN, placeholder } from "./variableCatalogue";

/** Carries a badge's placeholder name. */
export const BADGE_ATTR = "data-variable";
export const BADGE_CLASS = "variable-badge";
/** Marks the line break that only lets an empty last line show; it is no part of the text. */
const END_ATTR = "data-editor-end";

const BADGE_STYLE =
  "variable-badge mx-1 inline-block select-none rounded bg-yellow-100 px-1 font-bold text-amber-900 " +
  "pointer-events-none dark:bg-amber-800 dark:text-yellow-100";

const BLOCKS = new Set(["DIV", "P", "LI"]);

function badge(doc: Document, name: string): HTMLElement {
  const el = doc.createElement("span");
  el.className = BADGE_STYLE;
  el.contentEditable = "false";
  el.setAttribute(BADGE_ATTR, name);
  el.textContent = placeholder(name);
  return el;
}

/** The nodes showing a text: its characters as text nodes, every placeholder as a badge. */
export function textToNodes(doc: Document, text: string): Node[] {
  const nodes: Node[] = [];
  let at = 0;
  for (const match of text.matchAll(PLACEHOLDER_PATTERN)) {
    const start = match.index ?? 0;
    if (start > at) nodes.push(doc.createTextNode(text.slice(at, start)));
    nodes.push(badge(doc, match[1]));
    at = start + match[0].length;
  }
  if (at < text.length) nodes.push(doc.createTextNode(text.slice(at)));
  return nodes;
}

/** Replaces the editor's content by the drawing of a text. */
export function renderText(root: HTMLElement, text: string): void {
  const end = root.ownerDocument.createElement("br");
  end.setAttribute(END_ATTR, "");
  root.replaceChildren(...textToNodes(root.ownerDocument, text), end);
}

function isBadge(node: Node): node is Element {
  return node.nodeType === Node.ELEMENT_NODE && (node as Element).hasAttribute(BADGE_ATTR);
}

/**
 * The plain text of the editor's content: text nodes as they are, each badge as its
 * placeholder, line breaks (also those a browser may insert as <br> or block elements) as
 * "\n".
 */
export function readText(root: Node): string {
  const parts: string[] = [];
  let last = "";
  const push = (s: string) => {
    if (s === "") return;
    parts.push(s);
    last = s;
  };
  const walk = (node: Node, inBlock: boolean) => {
    for (let child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === Node.TEXT_NODE) {
        push((child as Text).data);
      } else if (child.nodeType === Node.ELEMENT_NODE) {
        const el = child as Element;
        const name = el.getAttribute(BADGE_ATTR);
        if (name !== null) {
          push(placeholder(name));
        } else if (el.tagName === "BR") {
          // A block's closing <br> only holds its line open.
          const closesBlock = inBlock && child.nextSibling === null;
          if (!el.hasAttribute(END_ATTR) && !closesBlock) push("\n");
        } else if (BLOCKS.has(el.tagName)) {
          if (parts.length > 0 && !last.endsWith("\n")) push("\n");
          walk(el, true);
        } else {
          walk(el, false);
        }
      }
    }
  };
  walk(root, false);
  return parts.join("");
}

/** Walks up from a node to the document body; true when it lies inside a badge. */
export function insideBadge(node: Node | null): boolean {
  for (let at: Node | null = node; at && at.nodeName !== "BODY"; at = at.parentNode) {
    if (at.nodeType !== Node.ELEMENT_NODE) continue;
    const el = at as Element;
    if (el.classList.contains(BADGE_CLASS) || el.hasAttribute(BADGE_ATTR)) return true;
  }
  return false;
}

/** The current selection's range when it lies inside root. */
export function rangeIn(root: HTMLElement): Range | null {
  const selection = root.ownerDocument.getSelection();
  if (!selection || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  return root.contains(range.startContainer) && root.contains(range.endContainer) ? range : null;
}

/**
 * Inserts plain text at the selection (or at the end when the selection is elsewhere) as a
 * text node and puts the caret after it.
 */
export function insertPlainText(root: HTMLElement, text: string): void {
  const doc = root.ownerDocument;
  let range = rangeIn(root);
  if (!range) {
    range = doc.createRange();
    const end = root.lastChild;
    if (end && end.nodeName === "BR" && (end as Element).hasAttribute(END_ATTR)) range.setStartBefore(end);
    else range.selectNodeContents(root);
    range.collapse(false);
  }
  range.deleteContents();
  const node = doc.createTextNode(text);
  range.insertNode(node);
  range.setStartAfter(node);
  range.collapse(true);
  const selection = doc.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(range);
}

/** The caret's position counted in characters of the read-back text, or null. */
export function caretOffset(root: HTMLElement): number | null {
  const range = rangeIn(root);
  if (!range) return null;
  const before = root.ownerDocument.createRange();
  before.selectNodeContents(root);
  before.setEnd(range.endContainer, range.endOffset);
  return readText(before.cloneContents()).length;
}

/** Puts the caret at a position counted in characters of the read-back text. */
export function placeCaret(root: HTMLElement, offset: number): void {
  const doc = root.ownerDocument;
  const range = doc.createRange();
  let left = offset;
  let placed = false;
  for (let child = root.firstChild; child && !placed; child = child.nextSibling) {
    if (child.nodeType === Node.TEXT_NODE) {
      const length = (child as Text).data.length;
      if (left <= length) {
        range.setStart(child, left);
        placed = true;
      } else left -= length;
    } else if (isBadge(child)) {
      const length = placeholder(child.getAttribute(BADGE_ATTR) ?? "").length;
      if (left === 0) {
        range.setStartBefore(child);
        placed = true;
      } else if (left < length) {
        range.setStartAfter(child);
        placed = true;
      } else left -= length;
    }
  }
  if (!placed) {
    const end = root.lastChild;
    if (end && end.nodeName === "BR") range.setStartBefore(end);
    else range.selectNodeContents(root);
  }
  range.collapse(true);
  const selection = doc.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(range);
}
