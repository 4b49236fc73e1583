// A text input whose every change passes through a mask and that keeps the caret where the
// user edited. The limit counts kept characters, not the shown text: the browser's own
// length limit would cut a pasted value before the mask dropped its blanks and separators.
import { useCallback, useLayoutEffect, useReducer, useRef, type InputHTMLAttributes, type Ref } from "react";
import { applyMaskedEdit, isDigit, type MaskedText, type MaskSpec } from "./maskedEdit";
import { formatPhone, formatTaxId } from "./masks";

/** A mask that rebuilds the whole edit itself (the date mask's separators are not fixed). */
export type MaskEdit = (previous: string, raw: string, caret: number, inputType: string) => MaskedText;

export type MaskedInputProps = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "maxLength"> & {
  mask: MaskSpec | MaskEdit;
  value: string;
  /** Called with the masked text after every change by the user. */
  onValueChange: (text: string) => void;
  ref?: Ref<HTMLInputElement>;
};

export const PHONE_MASK: MaskSpec = { format: formatPhone, keeps: isDigit, maxKept: 15 };

const TAX_ID_MASKS: Record<string, MaskSpec> = {
  ein: { format: (d) => formatTaxId("ein", d), keeps: isDigit, maxKept: 9 },
  ssn: { format: (d) => formatTaxId("ssn", d), keeps: isDigit, maxKept: 9 },
};

export function taxIdMask(type: string): MaskSpec {
  return TAX_ID_MASKS[type === "ein" ? "ein" : "ssn"];
}

export function MaskedInput({ mask, value, onValueChange, ref, ...rest }: MaskedInputProps) {
  const input = useRef<HTMLInputElement | null>(null);
  const pendingCaret = useRef<number | null>(null);
  // Drawn again after every change, also when the masked text equals what was shown (a
  // dropped letter): React then puts the shown text back and the caret must follow.
  const [, redraw] = useReducer((n: number) => n + 1, 0);

  useLayoutEffect(() => {
    const el = input.current;
    const caret = pendingCaret.current;
    pendingCaret.current = null;
    if (el && caret !== null && el.ownerDocument.activeElement === el) el.setSelectionRange(caret, caret);
  });

  const setRef = useCallback(
    (el: HTMLInputElement | null) => {
      input.current = el;
      if (typeof ref === "function") ref(el);
      else if (ref) ref.current = el;
    },
    [ref],
  );

  return (
    <input
      {...rest}
      ref={setRef}
      value={value}
      onChange={(event) => {
        const el = event.currentTarget;
        const inputType = (event.nativeEvent as InputEvent).inputType ?? "";
        const caret = el.selectionStart ?? el.value.length;
        const edit =
          typeof mask === "function"
            ? mask(value, el.value, caret, inputType)
            : applyMaskedEdit(mask, value, el.value, caret, inputType);
        pendingCaret.current = edit.caret;
        redraw();
        onValueChange(edit.text);
      }}
    />
  );
}
