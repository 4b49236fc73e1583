import { describe, expect, it } from "vitest";
import { applyTimeEdit, clockTimeOf, shownTimeOf, timeMessage } from "../../src/shared/timeText";
import { at, typedWith } from "../maskTyping";

const typed = typedWith(applyTimeEdit);

describe("applyTimeEdit", () => {
  it.each([
    ["digits move on from the hour to the minutes", "0230", "02:30"],
    ["two hour digits show no separator yet", "11", "11"],
    ["a typed colon ends a one-digit hour", "9:", "09:"],
    ["an hour of 3 to 9 ends at once", "745", "07:45"],
    ["a fifth digit is dropped", "023059", "02:30"],
    ["p after the minutes is PM", "0230p", "02:30 PM"],
    ["AM typed whole", "0230am", "02:30 AM"],
    ["the last of a and p wins", "0230pa", "02:30 AM"],
    ["other letters and a colon on an empty hour are dropped", ":x1b2z30", "12:30"],
    ["Backspace after PM takes it whole", "0230p\b", "02:30"],
    ["Backspace through the separator", "0230\b\b\b", "02"],
    ["Backspace after a typed colon takes it alone", "11:\b", "11"],
    ["typing on after a correction", "0230p\b\b5a", "02:35 AM"],
  ])("%s", (_name, keys, expected) => {
    expect(typed(keys)).toBe(expected);
  });

  it.each([
    ["a pasted 12-hour time", "", "2:30 pm|", "insertFromPaste", "02:30 PM|"],
    ["a pasted time with seconds", "", "14:30:15|", "insertFromPaste", "14:30|"],
    ["Backspace on the separator takes the digit before it", "02:30", "02|30", "deleteContentBackward", "0|3:0"],
    [
      "Backspace on the blank before PM takes the last minute",
      "02:30 PM",
      "02:30|PM",
      "deleteContentBackward",
      "02:3| PM",
    ],
    // The hour selected and typed over: its first digit waits for a second one.
    ["a digit typed over the selected hour", "02:10 AM", "1|:10 AM", "insertText", "1|:10 AM"],
    ["the second digit typed over the hour", "1:10 AM", "11|:10 AM", "insertText", "11|:10 AM"],
    ["a 0 typed over the selected hour", "11:10 AM", "0|:10 AM", "insertText", "0|:10 AM"],
  ])("%s", (_name, before, after, inputType, expected) => {
    const [raw, caret] = at(after);
    const [text, wantCaret] = at(expected);
    expect(applyTimeEdit(before, raw, caret, inputType)).toEqual({ text, caret: wantCaret });
  });
});

describe("clock times", () => {
  it.each([
    ["02:30 PM", "14:30"],
    ["12:00 PM", "12:00"],
    ["12:59 AM", "00:59"],
    ["01:00 AM", "01:00"],
    ["16:30", "16:30"],
    ["00:05", "00:05"],
    ["16:30 PM", "16:30"],
    ["00:05 AM", "00:05"],
    ["1:10 AM", "01:10"],
    // No time: unfinished, without AM or PM where it decides, or impossible.
    ["", null],
    ["02", null],
    ["02:3", null],
    ["2 PM", null],
    ["02:30", null],
    ["12:30", null],
    ["24:00", null],
    ["10:60 AM", null],
    ["13:00 AM", null],
    ["00:30 PM", null],
  ])("%j states %j", (shown, stored) => {
    expect(clockTimeOf(shown)).toBe(stored);
    expect(timeMessage(shown)).toBe(shown === "" || stored !== null ? undefined : "Enter a time as HH:MM AM or PM");
  });

  it.each([
    ["00:15", "12:15 AM"],
    ["09:05", "09:05 AM"],
    ["12:00", "12:00 PM"],
    ["23:59", "11:59 PM"],
    // A stored text that is no time is shown as it is.
    ["half past two", "half past two"],
    ["", ""],
  ])("a stored %j shows as %j and reads back the same", (stored, shown) => {
    expect(shownTimeOf(stored)).toBe(shown);
    if (clockTimeOf(shown) !== null) expect(clockTimeOf(shown)).toBe(stored);
  });
});

it("reads every minute of the day back as it was stored", () => {
  for (let minute = 0; minute < 24 * 60; minute += 1) {
    const stored = `${String(Math.floor(minute / 60)).padStart(2, "0")}:${String(minute % 60).padStart(2, "0")}`;
    expect(clockTimeOf(shownTimeOf(stored))).toBe(stored);
  }
});
