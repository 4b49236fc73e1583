import type { MaskedText } from "../src/shared/maskedEdit";

type MaskEdit = (previous: string, raw: string, caret: number, inputType?: string) => MaskedText;

/** A field's text with "|" marking the caret, as [text, caret]. */
export function at(marked: string): [string, number] {
  const caret = marked.indexOf("|");
  return [marked.replace("|", ""), caret];
}

/** Types the keys one by one at the end of a field masked by `edit`, as the engine hands them over. */
export function typedWith(edit: MaskEdit): (keys: string) => string {
  return (keys) => {
    let text = "";
    for (const key of keys) {
      const raw = key === "\b" ? text.slice(0, -1) : text + key;
      text = edit(text, raw, raw.length, key === "\b" ? "deleteContentBackward" : "insertText").text;
    }
    return text;
  };
}
