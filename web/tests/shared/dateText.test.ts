import { describe, expect, it } from "vitest";
import {
  applyDateEdit,
  settledDateText,
  dateMessage,
  dateValueOf,
  isIsoDay,
  shownDateOf,
} from "../../src/shared/dateText";
import { at, typedWith } from "../maskTyping";

const typed = typedWith(applyDateEdit);

describe("applyDateEdit", () => {
  it.each([
    ["digits move on across the parts", "04012024", "04/01/2024"],
    ["two month digits show no separator yet", "12", "12"],
    ["the third digit starts the day", "123", "12/3"],
    ["a typed separator after a full part stays", "12/", "12/"],
    ["typed separators between full parts", "12/25/2031", "12/25/2031"],
    ["a separator ends a one-digit part", "4/1/2024", "04/01/2024"],
    ["a separator on an empty part is dropped", "/", ""],
    ["a second separator in a row is dropped", "12//25", "12/25"],
    ["letters are dropped", "1a2b3", "12/3"],
    ["a ninth digit is dropped", "123120249", "12/31/2024"],
    ["Backspace from the end", "04012024\b\b\b\b\b", "04/01"],
    ["Backspace through a separator", "04012024\b\b\b\b\b\b", "04/0"],
    ["Backspace after a typed separator takes it alone", "12/\b", "12"],
    ["typing on after a correction", "12/25/2030\b1", "12/25/2031"],
  ])("%s", (_name, keys, expected) => {
    expect(typed(keys)).toBe(expected);
  });

  it.each([
    ["a pasted MM/DD/YYYY", "", "12/25/2031|", "insertFromPaste", "12/25/2031|"],
    ["a pasted YYYY-MM-DD", "", "2031-12-25|", "insertFromPaste", "12/25/2031|"],
    ["a pasted YYYY-M-D over a date", "01/01/2020", "2031-1-5|", "insertFromPaste", "01/05/2031|"],
    ["a pasted date with blanks", "", " 12/25/2031 |", "insertFromPaste", "12/25/2031|"],
    ["Backspace on the separator takes the digit before it", "12/25", "12|25", "deleteContentBackward", "1|2/5"],
    ["a digit typed into the month", "1/25/2031", "12|/25/2031", "insertText", "12|/25/2031"],
    // A part selected and typed over: its first digit waits for a second one.
    ["a digit typed over the selected month", "03/15/2026", "1|/15/2026", "insertText", "1|/15/2026"],
    ["a digit typed over the selected day", "03/15/2026", "03/2|/2026", "insertText", "03/2|/2026"],
  ])("%s", (_name, before, after, inputType, expected) => {
    const [raw, caret] = at(after);
    const [text, wantCaret] = at(expected);
    expect(applyDateEdit(before, raw, caret, inputType)).toEqual({ text, caret: wantCaret });
  });
});

describe("date values", () => {
  it.each([
    ["12/25/2031", "2031-12-25"],
    ["02/29/2024", "2024-02-29"],
    // Not real calendar days, or not complete: kept as typed, never a stored date.
    ["02/30/2024", "02/30/2024"],
    ["02/29/2023", "02/29/2023"],
    ["13/01/2024", "13/01/2024"],
    ["00/10/2024", "00/10/2024"],
    ["01/01/0999", "01/01/0999"],
    ["12/2", "12/2"],
    ["", ""],
  ])("%s is held as %s", (shown, value) => {
    expect(dateValueOf(shown)).toBe(value);
    expect(shownDateOf(value)).toBe(shown);
  });

  it.each([
    ["1/15/2026", "01/15/2026"],
    ["03/2/2026", "03/02/2026"],
    ["12/25/2031", "12/25/2031"],
    ["1/2", "1/2"],
  ])("%s left as it is settles as %s", (shown, settled) => {
    expect(settledDateText(shown)).toBe(settled);
  });

  it("shows a stored time stamp as its day", () => {
    expect(shownDateOf("2026-03-01T00:00:00.000Z")).toBe("03/01/2026");
  });

  it("says what is wrong only with a value that is not a date", () => {
    expect(dateMessage("02/30/2024")).toBe("Enter a date as MM/DD/YYYY");
    expect(dateMessage("12/2")).toBe("Enter a date as MM/DD/YYYY");
    expect(dateMessage("2024-02-29")).toBeUndefined();
    expect(dateMessage("")).toBeUndefined();
    expect(isIsoDay("2024-02-30")).toBe(false);
  });
});
