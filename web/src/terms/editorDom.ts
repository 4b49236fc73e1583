// The DOM side of the variable editor: drawing a text as lines of text nodes and
// placeholder badges, and reading it back. Nothing here ever parses text as markup.
//
// Each line of the text is its own block element: the browser's editing work for a
// keystroke then stays within one line, so typing in a long text costs what it costs in a
// short one (one block holding the whole text makes every keystroke re-lay it all).
import { PLACEHOLDER_PATTERN, placeholder } from "./variableCatalogue";

/** Carries a badge's placeholder name. */
export const BADGE_ATTR = "data-variable";
export const BADGE_CLASS = "variable-badge";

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

/** The nodes showing one line: its characters as text nodes, every placeholder as a badge. */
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

/** One line's block; an empty line holds a <br> so that it shows and takes the caret. */
function lineElement(doc: Document, line: string): HTMLElement {
  const div = doc.createElement("div");
  const nodes = textToNodes(doc, line);
  if (nodes.length > 0) div.append(...nodes);
  else div.append(doc.createElement("br"));
  return div;
}

/** Replaces the editor's content by the drawing of a text. */
export function renderText(root: HTMLElement, text: string): void {
  const doc = root.ownerDocument;
  root.replaceChildren(...text.split("\n").map((line) => lineElement(doc, line)));
}

function isElement(node: Node): node is Element {
  return node.nodeType === Node.ELEMENT_NODE;
}

function isBlock(node: Node): boolean {
  return isElement(node) && BLOCKS.has(node.tagName);
}

/**
 * The plain text of a run of inline nodes: text as it is, each badge as its placeholder, a
 * <br> as "\n" unless nothing follows it (such a <br> only holds a line open; browsers add
 * these themselves).
 */
function readInline(nodes: readonly Node[], parts: string[]): boolean {
  let pendingBreaks = 0;
  let any = false;
  const push = (s: string) => {
    if (s === "") return;
    for (; pendingBreaks > 0; pendingBreaks -= 1) parts.push("\n");
    parts.push(s);
  };
  const walk = (node: Node) => {
    if (node.nodeType === Node.TEXT_NODE) {
      const data = (node as Text).data;
      if (data !== "") any = true;
      push(data);
      return;
    }
    if (!isElement(node)) return;
    const name = node.getAttribute(BADGE_ATTR);
    if (name !== null) {
      any = true;
      push(placeholder(name));
    } else if (node.tagName === "BR") {
      any = true;
      pendingBreaks += 1;
    } else {
      for (let child = node.firstChild; child; child = child.nextSibling) walk(child);
    }
  };
  for (const node of nodes) walk(node);
  return any;
}

/** The lines of a container: each block child is a line, and so is each run of inline nodes. */
function readLines(container: Node, lines: string[]): void {
  let run: Node[] = [];
  const endRun = () => {
    if (run.length === 0) return;
    const parts: string[] = [];
    if (readInline(run, parts)) lines.push(parts.join(""));
    run = [];
  };
  for (let child = container.firstChild; child; child = child.nextSibling) {
    if (isBlock(child) && !(child as Element).hasAttribute(BADGE_ATTR)) {
      endRun();
      const inner: string[] = [];
      readLines(child, inner);
      lines.push(inner.length > 0 ? inner.join("\n") : "");
    } else {
      run.push(child);
    }
  }
  endRun();
}

/** The editor's text: its lines joined by "\n". */
export function readText(root: Node): string {
  const lines: string[] = [];
  readLines(root, lines);
  return lines.join("\n");
}

/** Walks up from a node to the document body; true when it lies inside a badge. */
export function insideBadge(node: Node | null): boolean {
  for (let at: Node | null = node; at && at.nodeName !== "BODY"; at = at.parentNode) {
    if (!isElement(at)) continue;
    if (at.classList.contains(BADGE_CLASS) || at.hasAttribute(BADGE_ATTR)) return true;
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

/** The child of root that holds node (its line), or null for root itself. */
function lineOf(root: HTMLElement, node: Node): ChildNode | null {
  let at: Node | null = node;
  while (at && at.parentNode !== root) at = at.parentNode;
  return at && at !== root ? (at as ChildNode) : null;
}

function select(root: HTMLElement, range: Range): void {
  const selection = root.ownerDocument.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(range);
}

/** The badge a node lies in, if any. */
function badgeOf(node: Node): Element | null {
  for (let at: Node | null = node; at; at = at.parentNode) {
    if (isElement(at) && at.hasAttribute(BADGE_ATTR)) return at;
  }
  return null;
}

/** The range to edit at: the selection in root (never inside a badge), or the end of the last line. */
function editRange(root: HTMLElement): Range {
  const found = rangeIn(root);
  if (found) {
    const startBadge = badgeOf(found.startContainer);
    if (startBadge) found.setStartAfter(startBadge);
    const endBadge = badgeOf(found.endContainer);
    if (endBadge) found.setEndAfter(endBadge);
    return found;
  }
  const range = root.ownerDocument.createRange();
  const last = root.lastChild;
  if (last && isBlock(last)) {
    range.selectNodeContents(last);
    const br = last.lastChild;
    if (br && br.nodeName === "BR") range.setStartBefore(br);
  } else range.selectNodeContents(root);
  range.collapse(false);
  return range;
}

/** Removes the selected content; a selection over several lines leaves one line. */
function deleteSelection(root: HTMLElement, range: Range): void {
  if (range.collapsed) return;
  const first = lineOf(root, range.startContainer);
  const last = lineOf(root, range.endContainer);
  // Deleting would leave the range between the lines; the caret belongs where the
  // selection started.
  const start = range.cloneRange();
  start.collapse(true);
  range.deleteContents();
  if (first && last && first !== last && isBlock(first) && isBlock(last) && last.parentNode === root) {
    while (last.firstChild) first.appendChild(last.firstChild);
    last.remove();
  }
  range.setStart(start.startContainer, start.startOffset);
  range.collapse(true);
}

/**
 * Inserts plain text at the selection (or at the end when the selection is elsewhere) as a
 * text node and puts the caret after it.
 */
export function insertPlainText(root: HTMLElement, text: string): void {
  const range = editRange(root);
  deleteSelection(root, range);
  const node = root.ownerDocument.createTextNode(text);
  range.insertNode(node);
  range.setStartAfter(node);
  range.collapse(true);
  select(root, range);
}

/** Ends the line at the caret: what follows it moves to a new line below. */
export function breakLine(root: HTMLElement): void {
  const doc = root.ownerDocument;
  const range = editRange(root);
  deleteSelection(root, range);
  let line = lineOf(root, range.startContainer);
  const next = doc.createElement("div");
  // Loose inline content (a browser may type into an emptied editor directly) becomes a
  // line of its own first.
  if (line && !isBlock(line)) line = wrapLooseRun(root, line, range);
  if (line && isElement(line)) {
    const tail = doc.createRange();
    tail.setStart(range.startContainer, range.startOffset);
    tail.setEnd(line, line.childNodes.length);
    next.append(tail.extractContents());
    line.after(next);
    if (!hasContent(line)) line.replaceChildren(doc.createElement("br"));
  } else {
    // The caret sits between lines: start a line there.
    range.insertNode(next);
  }
  if (!hasContent(next)) next.replaceChildren(doc.createElement("br"));
  const caret = doc.createRange();
  caret.setStart(next, 0);
  caret.collapse(true);
  select(root, caret);
}

/** Wraps the run of inline nodes around node into a line, keeping the range where it was. */
function wrapLooseRun(root: HTMLElement, node: ChildNode, range: Range): Element {
  let first: ChildNode = node;
  while (first.previousSibling && !isBlock(first.previousSibling)) first = first.previousSibling;
  let last: ChildNode = node;
  while (last.nextSibling && !isBlock(last.nextSibling)) last = last.nextSibling;
  const at = { container: range.startContainer, offset: range.startOffset };
  const div = root.ownerDocument.createElement("div");
  first.before(div);
  for (let child: ChildNode | null = first; child;) {
    const following: ChildNode | null = child === last ? null : child.nextSibling;
    div.appendChild(child);
    child = following;
  }
  // Moving the nodes reset the range to the editor; the caret's node is still there.
  range.setStart(at.container, at.offset);
  range.collapse(true);
  return div;
}

function hasContent(el: Element): boolean {
  return el.textContent !== "" || el.querySelector(`[${BADGE_ATTR}]`) !== null;
}

/** Whether a piece of a line shows anything: a character or a badge (a <br> only when `breaks`). */
function showsSomething(fragment: DocumentFragment, breaks: boolean): boolean {
  if (fragment.textContent !== "" || fragment.querySelector(`[${BADGE_ATTR}]`) !== null) return true;
  return breaks && fragment.querySelector("br") !== null;
}

/** Whether the caret stands at the start (or the end) of its line's block. */
function atLineEdge(line: Element, range: Range, edge: "start" | "end"): boolean {
  const piece = line.ownerDocument.createRange();
  if (edge === "start") {
    piece.setStart(line, 0);
    piece.setEnd(range.startContainer, range.startOffset);
  } else {
    piece.setStart(range.startContainer, range.startOffset);
    piece.setEnd(line, line.childNodes.length);
  }
  // A <br> before the caret starts a line within the block; after it, one only holds the
  // line open.
  return !showsSomething(piece.cloneContents(), edge === "start");
}

/** Moves the second line's content to the end of the first and puts the caret at the seam. */
function mergeLines(root: HTMLElement, first: Element, second: Element): void {
  const doc = root.ownerDocument;
  // Breaks at the end of a line only hold it open; kept, they would split the joined line.
  const holdsOpen = (node: ChildNode) =>
    node.nodeName === "BR" || (node.nodeType === Node.TEXT_NODE && (node as Text).data === "");
  while (first.lastChild && holdsOpen(first.lastChild)) first.lastChild.remove();
  const seam = first.childNodes.length;
  if (hasContent(second)) while (second.firstChild) first.appendChild(second.firstChild);
  second.remove();
  if (!hasContent(first)) first.replaceChildren(doc.createElement("br"));
  const caret = doc.createRange();
  caret.setStart(first, Math.min(seam, first.childNodes.length));
  caret.collapse(true);
  select(root, caret);
}

/**
 * Backspace at the start of a line, or Delete at its end, joins it with the line before
 * (after) it, keeping every character and badge of both. Done here because a browser's own
 * join drops a line that begins with an element it cannot edit into. Returns false when the
 * caret is elsewhere, so the key does what it always does.
 */
export function joinLines(root: HTMLElement, direction: "backward" | "forward"): boolean {
  const range = rangeIn(root);
  if (!range || !range.collapsed) return false;
  const found = lineOf(root, range.startContainer);
  if (found && isBlock(found)) {
    const line = found as Element;
    const edge = direction === "backward" ? "start" : "end";
    if (hasContent(line) && !atLineEdge(line, range, edge)) return false;
    const other = direction === "backward" ? line.previousSibling : line.nextSibling;
    if (!other) return false;
    if (isBlock(other)) {
      if (direction === "backward") mergeLines(root, other as Element, line);
      else mergeLines(root, line, other as Element);
      return true;
    }
  }
  // Loose content beside the lines (or a caret between them): join through the text.
  const offset = caretOffset(root);
  if (offset === null) return false;
  const text = readText(root);
  const at = direction === "backward" ? offset - 1 : offset;
  if (at < 0 || text[at] !== "\n") return false;
  renderText(root, text.slice(0, at) + text.slice(at + 1));
  placeCaret(root, at);
  return true;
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
  const range = root.ownerDocument.createRange();
  let left = offset;
  let line = root.firstChild;
  while (line && line.nextSibling) {
    const length = readText(line).length;
    if (left <= length) break;
    left -= length + 1;
    line = line.nextSibling;
  }
  if (!line) {
    range.selectNodeContents(root);
  } else {
    range.setStart(line, 0);
    for (let child = line.firstChild; child && left > 0; child = child.nextSibling) {
      if (child.nodeType === Node.TEXT_NODE) {
        const size = (child as Text).data.length;
        if (left <= size) {
          range.setStart(child, left);
          break;
        }
        left -= size;
      } else if (isElement(child) && child.hasAttribute(BADGE_ATTR)) {
        left -= placeholder(child.getAttribute(BADGE_ATTR) ?? "").length;
      } else break;
      range.setStartAfter(child);
    }
  }
  range.collapse(true);
  select(root, range);
}
