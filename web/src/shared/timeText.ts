// Times of day typed as HH:MM AM or PM into one text field. The engine's own time field has
// parts a screen reader cannot name, and with its AM/PM part left empty it hands over no time
// at all; this field has one name, and a typed time is either a time or refused with a message.
// Digits fill the hour and the minutes in turn (a "3" to "9" or a typed ":" ends the hour
// early), "a" or "p" sets AM or PM, and a 24-hour time (13:00 to 23:59, 00:00 to 00:59) needs
// none. The field's value is its text; the stored form is HH:MM on the 24-hour clock, as the
// engine's field gave it (`clockTimeOf` and `shownTimeOf` convert at the form's edges).
import { isDigit, type MaskedText } from "./maskedEdit";

export const TIME_MESSAGE = "Enter a time as HH:MM AM or PM";
export const TIME_PLACEHOLDER = "HH:MM AM/PM";

const CLOCK = /^([01]\d|2[0-3]):([0-5]\d)$/;
// One hour digit stands while the user types over the hour (see `maskTime`).
const SHOWN = /^(\d{1,2}):(\d{2})(?: (AM|PM))?$/;
const SEPARATORS = new Set([":", "."]);

const isMeridiemLetter = (ch: string) => "aApPmM".includes(ch);

/**
 * The masked form of what is in the field: hour, minutes, then AM or PM when typed. `caret`
 * is where the user types: a one-digit hour just before it, with the separator right after
 * it, is being typed over (the hour selected and replaced) and waits for its second digit
 * instead of taking a 0 before it.
 */
function maskTime(raw: string, caret = -1): string {
  let hour = "";
  let minute = "";
  let meridiem = "";
  let inMinutes = false;
  let colon = false;
  for (let i = 0; i < raw.length; i += 1) {
    const ch = raw[i];
    if (isDigit(ch)) {
      if (!inMinutes) {
        hour += ch;
        // No hour starts with 3 to 9 but that digit alone.
        if (hour.length === 1 && ch >= "3") hour = `0${ch}`;
        if (hour.length === 2) inMinutes = true;
      } else if (minute.length < 2) {
        minute += ch;
      }
    } else if (SEPARATORS.has(ch) && hour !== "") {
      const typingHour = hour.length === 1 && i === caret && i > 0 && isDigit(raw[i - 1]);
      if (!inMinutes && !typingHour) hour = hour.padStart(2, "0");
      inMinutes = true;
      colon = true;
    } else if (ch === "a" || ch === "A") {
      meridiem = "AM";
    } else if (ch === "p" || ch === "P") {
      meridiem = "PM";
    }
  }
  let text = hour;
  if (inMinutes && (colon || minute !== "")) text += `:${minute}`;
  if (meridiem) text += `${text ? " " : ""}${meridiem}`;
  return text;
}

/**
 * One edit of a time field: `previous` is what it showed, `raw` what the engine left after the
 * keystroke or paste, `caret` the caret in `raw`. A Backspace that took only a separator, a
 * blank or a letter of AM or PM takes the digit before it, or the whole AM or PM.
 */
export function applyTimeEdit(previous: string, raw: string, caret: number, inputType = ""): MaskedText {
  let edited = raw;
  let at = Math.max(0, Math.min(caret, raw.length));
  if (inputType === "deleteContentBackward" && maskTime(raw) === previous) {
    let i = at - 1;
    while (i >= 0 && !isDigit(edited[i]) && !isMeridiemLetter(edited[i])) i -= 1;
    if (i >= 0 && isDigit(edited[i])) {
      edited = edited.slice(0, i) + edited.slice(i + 1);
      at = i;
    } else if (i >= 0) {
      const withoutLetters = (text: string) => [...text].filter((ch) => !isMeridiemLetter(ch)).join("");
      at = withoutLetters(edited.slice(0, at)).length;
      edited = withoutLetters(edited);
    }
  }
  const text = maskTime(edited, at);
  return { text, caret: Math.min(maskTime(edited.slice(0, at)).length, text.length) };
}

/**
 * The time of day a field's text states, as HH:MM on the 24-hour clock, or null when it states
 * none (empty, unfinished, without AM or PM for an hour from 1 to 12, or impossible).
 */
export function clockTimeOf(shown: string): string | null {
  const match = SHOWN.exec(shown);
  if (!match) return null;
  const [hour, minute, meridiem] = [Number(match[1]), Number(match[2]), match[3]];
  if (minute > 59) return null;
  let hour24: number;
  if (meridiem === undefined) {
    // Without AM or PM only an hour that the 24-hour clock alone has is a time.
    if (hour > 23 || (hour >= 1 && hour <= 12)) return null;
    hour24 = hour;
  } else if (hour >= 1 && hour <= 12) {
    hour24 = (hour % 12) + (meridiem === "PM" ? 12 : 0);
  } else if ((hour === 0 && meridiem === "AM") || (hour >= 13 && hour <= 23 && meridiem === "PM")) {
    hour24 = hour;
  } else {
    return null;
  }
  return `${String(hour24).padStart(2, "0")}:${match[2]}`;
}

/** What a time field shows for a stored time: hh:mm AM or PM, or the stored text when it is none. */
export function shownTimeOf(stored: string): string {
  const match = CLOCK.exec(stored);
  if (!match) return stored;
  const hour = Number(match[1]);
  const hour12 = hour % 12 === 0 ? 12 : hour % 12;
  return `${String(hour12).padStart(2, "0")}:${match[2]} ${hour < 12 ? "AM" : "PM"}`;
}

/** Whether the field's text is neither empty nor a time: what the field must not store. */
function isUnfinishedTime(shown: string): boolean {
  return shown !== "" && clockTimeOf(shown) === null;
}

/** Whether hour and minutes are typed but can be no time of day whatever follows. */
export function isImpossibleTime(shown: string): boolean {
  const match = SHOWN.exec(shown);
  return match !== null && (Number(match[1]) > 23 || Number(match[2]) > 59);
}

/**
 * Whether a time field still shows the stored time it opened with. That text is no typing of
 * the user's: an older or imported value that is no HH:MM time ("9:05", "09:05:00", a word)
 * is shown as it is, passes unchecked and is stored back as it was.
 */
function showsStoredTime(shown: string, stored: string): boolean {
  return shown === shownTimeOf(stored);
}

/** What a time field stores: its stored time while it shows it, else the time typed, or null. */
export function storedTimeOf(shown: string, stored: string): string | null {
  if (showsStoredTime(shown, stored)) return stored === "" ? null : stored;
  return clockTimeOf(shown);
}

/** The message of a time field's text that is not a time (and not the stored one), or undefined. */
export function timeMessage(shown: string, stored = ""): string | undefined {
  return isUnfinishedTime(shown) && !showsStoredTime(shown, stored) ? TIME_MESSAGE : undefined;
}
