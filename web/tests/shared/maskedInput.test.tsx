import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { applyMaskedEdit } from "../../src/shared/maskedEdit";
import { MaskedInput, PHONE_MASK, taxIdMask } from "../../src/shared/MaskedInput";
import { at } from "../maskTyping";

describe("applyMaskedEdit", () => {
  // before: the shown text; after: what the browser left; result: the masked text and caret.
  it.each([
    ["typing a digit at the end", PHONE_MASK, "(555) 123-456", "(555) 123-4567|", "insertText", "(555) 123-4567|"],
    ["typing a digit in the middle", PHONE_MASK, "(555) 123-456", "(555) 129|3-456", "insertText", "(555) 129|-3456"],
    ["typing the fourth digit", PHONE_MASK, "(555", "(5551|", "insertText", "(555) 1|"],
    [
      "Backspace on a digit in the middle",
      PHONE_MASK,
      "(555) 123-4567",
      "(555) 1|3-4567",
      "deleteContentBackward",
      "(555) 1|34-567",
    ],
    [
      "Backspace just after the hyphen",
      PHONE_MASK,
      "(555) 123-4567",
      "(555) 123|4567",
      "deleteContentBackward",
      "(555) 12|4-567",
    ],
    [
      "Backspace just after the blank",
      PHONE_MASK,
      "(555) 123-4567",
      "(555)|123-4567",
      "deleteContentBackward",
      "(55|1) 234-567",
    ],
    [
      "Delete just before the hyphen",
      PHONE_MASK,
      "(555) 123-4567",
      "(555) 123|4567",
      "deleteContentForward",
      "(555) 123|-567",
    ],
    ["Backspace after the opening bracket", PHONE_MASK, "(555", "|555", "deleteContentBackward", "|(555"],
    ["a letter typed is dropped where it was", PHONE_MASK, "(555) 123", "(555) 1x|23", "insertText", "(555) 1|23"],
    // The limit counts digits: twelve to fifteen digits are a number with its country code.
    [
      "typing the twelfth digit",
      PHONE_MASK,
      "+4 (420) 794-6095",
      "+4 (420) 794-60958|",
      "insertText",
      "+44 (207) 946-0958|",
    ],
    ["pasting a foreign number", PHONE_MASK, "", "+44 20 7946 0958|", "insertFromPaste", "+44 (207) 946-0958|"],
    [
      "a sixteenth digit is cut",
      PHONE_MASK,
      "+12345 (678) 901-2345",
      "+12345 (678) 901-23456|",
      "insertText",
      "+12345 (678) 901-2345|",
    ],
    // Blanks and separators go before the limit applies.
    ["pasting an EIN with a blank before it", taxIdMask("ein"), "", " 98-7654321|", "insertFromPaste", "98-7654321|"],
    ["pasting an SSN with blanks", taxIdMask("ssn"), "", " 123 45 6789 |", "insertFromPaste", "123-45-6789|"],
    ["a tenth EIN digit is dropped", taxIdMask("ein"), "12-3456789", "12-34567890|", "insertText", "12-3456789|"],
    [
      "Backspace after the SSN's first hyphen",
      taxIdMask("ssn"),
      "123-45-6789",
      "123|45-6789",
      "deleteContentBackward",
      "12|4-56-789",
    ],
  ])("%s", (_name, mask, before, after, inputType, expected) => {
    const [raw, caret] = at(after);
    const [text, wantCaret] = at(expected);
    expect(applyMaskedEdit(mask, before, raw, caret, inputType)).toEqual({ text, caret: wantCaret });
  });
});

function PhoneField({ initial = "" }: { initial?: string }) {
  const [value, setValue] = useState(initial);
  return <MaskedInput aria-label="Phone" type="tel" mask={PHONE_MASK} value={value} onValueChange={setValue} />;
}

describe("MaskedInput", () => {
  it("keeps the caret where the edit was", async () => {
    const user = userEvent.setup();
    render(<PhoneField initial="(555) 123-4567" />);
    const field = screen.getByRole("textbox", { name: "Phone" }) as HTMLInputElement;
    field.focus();
    // Just after the hyphen: Backspace takes the digit before it.
    field.setSelectionRange(10, 10);
    await user.keyboard("{Backspace}");
    expect([field.value, field.selectionStart]).toEqual(["(555) 124-567", 8]);
    await user.keyboard("9");
    expect([field.value, field.selectionStart]).toEqual(["(555) 129-4567", 9]);
  });

  it("puts the caret back when a dropped letter leaves the text as it was", async () => {
    const user = userEvent.setup();
    render(<PhoneField initial="(555) 123" />);
    const field = screen.getByRole("textbox", { name: "Phone" }) as HTMLInputElement;
    field.focus();
    field.setSelectionRange(7, 7);
    await user.keyboard("x");
    expect([field.value, field.selectionStart]).toEqual(["(555) 123", 7]);
  });

  it("takes a pasted number whole, however long its formatted text", async () => {
    const user = userEvent.setup();
    render(<PhoneField />);
    const field = screen.getByRole("textbox", { name: "Phone" }) as HTMLInputElement;
    await user.click(field);
    await user.paste("+44 20 7946 0958");
    expect(field.value).toBe("+44 (207) 946-0958");
    expect(field).not.toHaveAttribute("maxlength");
  });
});
