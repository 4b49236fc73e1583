// Dates typed as MM/DD/YYYY. The engine's own date field does not move on from the month after
// two digits, so every date is a text field with this mask: digits fill the month, the day and
// the year in turn, a typed "/" ends a part early ("4/" is April), and a pasted MM/DD/YYYY or
// YYYY-MM-DD is taken whole. Only a complete, real calendar date becomes a stored YYYY-MM-DD.
import { isDigit, type MaskedText } from "./maskedEdit";

export const DATE_MESSAGE = "Enter a date as MM/DD/YYYY";
export const DATE_PLACEHOLDER = "MM/DD/YYYY";

const PART_SIZES = [2, 2, 4] as const;
const SEPARATORS = new Set(["/", "-", "."]);
const ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const SHOWN_DAY = /^(\d{2})\/(\d{2})\/(\d{4})$/;
// A one-digit month or day stands while the user types over it (see `maskDate`).
const HELD_DAY = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/;
const PASTED_ISO = /(\d{4})-(\d{1,2})-(\d{1,2})/;

/**
 * The masked form of what is in the field: parts filled in order, separators where earned.
 * `caret` is where the user types: a one-digit month or day just before it, with its separator
 * right after it, is being typed over (the part selected and replaced) and waits for its
 * second digit instead of taking a 0 before it.
 */
function maskDate(raw: string, caret = -1): string {
  const parts = ["", "", ""];
  // Whether a "/" was typed after the part (shown even while the next part is empty).
  const slashed = [false, false];
  let at = 0;
  for (let i = 0; i < raw.length; i += 1) {
    const ch = raw[i];
    if (isDigit(ch)) {
      if (parts[at].length < PART_SIZES[at]) parts[at] += ch;
      if (parts[at].length === PART_SIZES[at] && at < 2) at += 1;
    } else if (SEPARATORS.has(ch) && at < 2 && parts[at] !== "") {
      const typingPart = parts[at].length === 1 && i === caret && i > 0 && isDigit(raw[i - 1]);
      if (!typingPart) parts[at] = parts[at].padStart(2, "0");
      slashed[at] = true;
      at += 1;
    } else if (SEPARATORS.has(ch) && at > 0 && parts[at] === "") {
      // A "/" typed after a part that was already full confirms the separator.
      slashed[at - 1] = true;
    }
  }
  let text = parts[0];
  if (at >= 1 && (slashed[0] || parts[1] !== "" || at >= 2)) text += "/" + parts[1];
  if (at >= 2 && (slashed[1] || parts[2] !== "")) text += "/" + parts[2];
  return text;
}

function digitsOf(text: string): string {
  let digits = "";
  for (const ch of text) if (isDigit(ch)) digits += ch;
  return digits;
}

/**
 * One edit of a date field: `previous` is what it showed, `raw` what the engine left after the
 * keystroke or paste, `caret` the caret in `raw`. Backspace on a separator alone takes the digit
 * before it, as in the other masks.
 */
export function applyDateEdit(previous: string, raw: string, caret: number, inputType = ""): MaskedText {
  const pastedIso = PASTED_ISO.exec(raw);
  if (pastedIso) {
    const [, year, month, day] = pastedIso;
    const text = maskDate(`${month}/${day}/${year}`);
    return { text, caret: text.length };
  }
  let edited = raw;
  let at = Math.max(0, Math.min(caret, raw.length));
  const tookSeparatorOnly =
    inputType === "deleteContentBackward" &&
    raw.length === previous.length - 1 &&
    digitsOf(raw) === digitsOf(previous) &&
    maskDate(raw) === previous;
  if (tookSeparatorOnly) {
    let digit = at - 1;
    while (digit >= 0 && !isDigit(edited[digit])) digit -= 1;
    if (digit >= 0) {
      edited = edited.slice(0, digit) + edited.slice(digit + 1);
      at = digit;
    }
  }
  const text = maskDate(edited, at);
  return { text, caret: Math.min(maskDate(edited.slice(0, at)).length, text.length) };
}

/** Whether a text is a real calendar day written YYYY-MM-DD (with a four-digit year from 1000). */
export function isIsoDay(text: string): boolean {
  const match = ISO_DAY.exec(text);
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (year < 1000) return false;
  const date = new Date(Date.UTC(year, month - 1, day));
  return date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day;
}

/**
 * The value a date field holds for what it shows: "" when empty, YYYY-MM-DD once the text is a
 * complete real date, and otherwise the text itself (which no check takes for a date).
 */
export function dateValueOf(shown: string): string {
  const match = SHOWN_DAY.exec(shown);
  if (match) {
    const iso = `${match[3]}-${match[1]}-${match[2]}`;
    if (isIsoDay(iso)) return iso;
  }
  return shown;
}

/**
 * A date left with a one-digit month or day typed over (the user has moved on from the field):
 * that part with a 0 before it; any other text as it is.
 */
export function settledDateText(shown: string): string {
  const match = HELD_DAY.exec(shown);
  return match ? `${match[1].padStart(2, "0")}/${match[2].padStart(2, "0")}/${match[3]}` : shown;
}

/** What a date field shows for its value: MM/DD/YYYY for a stored day, else the value as typed. */
export function shownDateOf(value: string): string {
  const day = value.split("T")[0];
  const match = ISO_DAY.exec(day);
  return match && isIsoDay(day) ? `${match[2]}/${match[3]}/${match[1]}` : value;
}

/** Whether the value is neither empty nor a date: what the field must not store. */
export function isUnfinishedDate(value: string): boolean {
  return value !== "" && !isIsoDay(value.split("T")[0]);
}

/** Whether all eight digits are typed (so a wrong date is wrong, not merely unfinished). */
export function isFullyTyped(value: string): boolean {
  return SHOWN_DAY.test(value);
}

/** The message of a date field's value that is not a date, or undefined. */
export function dateMessage(value: string): string | undefined {
  return isUnfinishedDate(value) ? DATE_MESSAGE : undefined;
}
