// An editable text area that shows every placeholder as a badge that cannot be typed into.
// React never renders its content: the editor draws it itself when a text comes from
// outside, and a keystroke neither redraws it nor (for callers using onEdit) reads it.
import { useCallback, useEffect, useImperativeHandle, useLayoutEffect, useRef, type Ref } from "react";
import {
  breakLine,
  caretOffset,
  insertPlainText,
  insideBadge,
  joinLines,
  placeCaret,
  readText,
  renderText,
} from "./editorDom";
import { beforeEdit, caretAfterChange, createUndoHistory, redo, resetUndoHistory, undo } from "./undoHistory";

export interface VariableEditorHandle {
  /** The text shown now (reads the content: proportional to its length). */
  getText(): string;
  /** Shows a text from outside, redrawing only when it differs from what is shown. */
  setText(text: string): void;
}

export interface VariableEditorProps {
  value: string;
  /** Called with the whole new text after every change by the user. */
  onChange?: (text: string) => void;
  /**
   * Called after every change by the user with a reader of the text, for callers that
   * need the text only later (a long text is then not read per keystroke).
   */
  onEdit?: (read: () => string) => void;
  className?: string;
  ref?: Ref<VariableEditorHandle>;
  "aria-label"?: string;
  "aria-labelledby"?: string;
  id?: string;
}

export function VariableEditor({ value, onChange, onEdit, className = "", ref, id, ...aria }: VariableEditorProps) {
  const root = useRef<HTMLDivElement>(null);
  // Held from a change reported by the editor (or a redraw) until the next turn of the
  // event loop, so the caller's echo of the user's own typing never redraws the content.
  const guard = useRef(false);
  const guardTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const pasteTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const latestValue = useRef(value);
  latestValue.current = value;
  const callbacks = useRef({ onChange, onEdit });
  callbacks.current = { onChange, onEdit };
  const history = useRef(createUndoHistory());

  // The editor's own operations read only refs, so they are made once and the effects that
  // use them never run again for them.
  const hold = useCallback(() => {
    guard.current = true;
    clearTimeout(guardTimer.current);
    guardTimer.current = setTimeout(() => {
      guard.current = false;
    }, 0);
  }, []);

  const show = useCallback(
    (text: string) => {
      const el = root.current;
      if (!el || readText(el) === text) return;
      hold();
      renderText(el, text);
      // A text from outside is a new start: undo never goes back across it.
      resetUndoHistory(history.current);
    },
    [hold],
  );

  const report = useCallback(() => {
    const el = root.current;
    if (!el) return;
    hold();
    const { onChange: change, onEdit: edit } = callbacks.current;
    if (edit) edit(() => readText(el));
    if (change) change(readText(el));
  }, [hold]);

  /** Marks the start of an edit of the given input type, for the undo history. */
  const editing = useCallback((kind: string) => {
    const el = root.current;
    if (el) beforeEdit(history.current, kind, Date.now(), () => readText(el));
  }, []);

  /** Undo or redo: the text is drawn again and reported like any edit, so auto-save stores it. */
  const travel = useCallback(
    (direction: "undo" | "redo") => {
      const el = root.current;
      if (!el) return;
      const current = readText(el);
      const text = direction === "undo" ? undo(history.current, current) : redo(history.current, current);
      if (text === null) return;
      hold();
      renderText(el, text);
      placeCaret(el, caretAfterChange(current, text));
      report();
    },
    [hold, report],
  );

  useImperativeHandle(
    ref,
    () => ({
      getText: () => (root.current ? readText(root.current) : latestValue.current),
      setText: show,
    }),
    [show],
  );

  // First drawing, and every later value from outside while no own change is being echoed.
  const drawn = useRef(false);
  useLayoutEffect(() => {
    const el = root.current;
    if (!el) return;
    if (!drawn.current) {
      drawn.current = true;
      renderText(el, value);
      resetUndoHistory(history.current);
      return;
    }
    if (!guard.current) show(value);
  }, [value, show]);

  useEffect(
    () => () => {
      clearTimeout(guardTimer.current);
      clearTimeout(pasteTimer.current);
    },
    [],
  );

  // The engine's own edits (typing, Backspace, a badge deleted) announce themselves here before
  // they happen; its own undo and redo (from a menu, say) are replaced by the editor's.
  useEffect(() => {
    const el = root.current;
    if (!el) return;
    const onBeforeInput = (event: InputEvent) => {
      if (event.inputType === "historyUndo" || event.inputType === "historyRedo") {
        event.preventDefault();
        travel(event.inputType === "historyUndo" ? "undo" : "redo");
        return;
      }
      editing(event.inputType);
    };
    el.addEventListener("beforeinput", onBeforeInput);
    return () => el.removeEventListener("beforeinput", onBeforeInput);
  }, [travel, editing]);

  const onKeyDown = (event: React.KeyboardEvent<HTMLDivElement>) => {
    const el = event.currentTarget;
    const key = event.key.toLowerCase();
    if ((event.ctrlKey || event.metaKey) && !event.altKey && (key === "z" || key === "y")) {
      event.preventDefault();
      travel(key === "z" && !event.shiftKey ? "undo" : "redo");
      return;
    }
    if (event.key === "Backspace" || event.key === "Delete") {
      const backward = event.key === "Backspace";
      if (insideBadge(el.ownerDocument.getSelection()?.focusNode ?? null)) {
        event.preventDefault();
        return;
      }
      // Of the same kind as the engine's own deletion, which follows when the lines stay apart.
      editing(backward ? "deleteContentBackward" : "deleteContentForward");
      if (joinLines(el, backward ? "backward" : "forward")) {
        event.preventDefault();
        report();
      }
      return;
    }
    // Every line is its own block; Enter (with or without Shift) starts the next one,
    // rather than whatever break the browser would insert.
    if (event.key === "Enter" && !event.nativeEvent.isComposing) {
      event.preventDefault();
      editing("insertParagraph");
      breakLine(el);
      report();
    }
  };

  const onPaste = (event: React.ClipboardEvent<HTMLDivElement>) => {
    event.preventDefault();
    const el = event.currentTarget;
    const text = (event.clipboardData?.getData("text/plain") ?? "").replace(/\r\n?/g, "\n");
    if (text === "") return;
    editing("insertFromPaste");
    insertPlainText(el, text);
    report();
    // Draw the whole content again so that pasted placeholders become badges.
    clearTimeout(pasteTimer.current);
    pasteTimer.current = setTimeout(() => {
      const current = root.current;
      if (!current) return;
      const caret = caretOffset(current);
      hold();
      renderText(current, readText(current));
      if (caret !== null) placeCaret(current, caret);
    }, 0);
  };

  // Only plain text may be dropped in; a dropped page fragment would bring its markup.
  const onDrop = (event: React.DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    const el = event.currentTarget;
    const text = (event.dataTransfer?.getData("text/plain") ?? "").replace(/\r\n?/g, "\n");
    if (text === "") return;
    const doc = el.ownerDocument as Document & { caretRangeFromPoint?: (x: number, y: number) => Range | null };
    const at = doc.caretRangeFromPoint?.(event.clientX, event.clientY);
    if (at && el.contains(at.startContainer)) {
      const selection = doc.getSelection();
      selection?.removeAllRanges();
      selection?.addRange(at);
    }
    editing("insertFromDrop");
    insertPlainText(el, text);
    report();
  };

  return (
    <div
      ref={root}
      id={id}
      role="textbox"
      aria-multiline="true"
      {...aria}
      contentEditable
      suppressContentEditableWarning
      spellCheck={false}
      onInput={report}
      onKeyDown={onKeyDown}
      onPaste={onPaste}
      onDrop={onDrop}
      // Line breaks and runs of blanks are part of the text: without this the browser would
      // fold them while editing.
      style={{ whiteSpace: "pre-wrap" }}
      className={
        "variable-editor min-h-[150px] overflow-y-auto whitespace-pre-wrap break-words rounded border " +
        "border-gray-300 bg-white p-3 font-mono text-sm leading-5 text-gray-900 outline-none " +
        "focus:ring-2 focus:ring-blue-500 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-100 " +
        className
      }
    />
  );
}
