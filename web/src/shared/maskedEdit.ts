// One edit of a masked field: what the browser left in the field after a keystroke or a
// paste becomes the masked text and the caret's place in it. The caret is tracked by how
// many kept characters (the digits of a phone number, say) lie before it, so the separators
// that the mask adds or removes never move it.

export interface MaskSpec {
  /** Rebuilds the shown text from the kept characters alone. */
  format: (kept: string) => string;
  /** Whether a character carries the value; every other character is the mask's or is dropped. */
  keeps: (ch: string) => boolean;
  /** At most this many kept characters; more are cut after the others were dropped. */
  maxKept?: number;
}

export interface MaskedText {
  text: string;
  caret: number;
}

export const isDigit = (ch: string): boolean => ch >= "0" && ch <= "9";

function keptOf(spec: MaskSpec, text: string): string {
  let kept = "";
  for (const ch of text) if (spec.keeps(ch)) kept += ch;
  return kept;
}

/** The index in `text` just after its `count`-th kept character (0 for none). */
export function caretAfterKept(spec: MaskSpec, text: string, count: number): number {
  if (count <= 0) return 0;
  let seen = 0;
  for (let i = 0; i < text.length; i += 1) {
    if (spec.keeps(text[i]) && ++seen === count) return i + 1;
  }
  return text.length;
}

/**
 * The masked result of an edit. `previous` is the text shown before it, `raw` the field's
 * text after the browser applied it, `caret` the caret in `raw`. A deletion that took a
 * single separator only (Backspace just after it, Delete just before it) takes the kept
 * character beyond that separator instead, as the user meant.
 */
export function applyMaskedEdit(
  spec: MaskSpec,
  previous: string,
  raw: string,
  caret: number,
  inputType = "",
): MaskedText {
  let kept = keptOf(spec, raw);
  let before = keptOf(spec, raw.slice(0, Math.max(0, Math.min(caret, raw.length)))).length;
  const deletedOneSeparator =
    raw.length === previous.length - 1 && inputType.startsWith("delete") && kept === keptOf(spec, previous);
  if (deletedOneSeparator) {
    if (inputType === "deleteContentForward") {
      kept = kept.slice(0, before) + kept.slice(before + 1);
    } else if (before > 0) {
      kept = kept.slice(0, before - 1) + kept.slice(before);
      before -= 1;
    }
  }
  if (spec.maxKept !== undefined && kept.length > spec.maxKept) kept = kept.slice(0, spec.maxKept);
  before = Math.min(before, kept.length);
  const text = spec.format(kept);
  return { text, caret: caretAfterKept(spec, text, before) };
}
