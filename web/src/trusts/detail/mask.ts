// The detail page's mask: every character but the last `keep` becomes "*".

import { localDateText } from "../../shared/localDate";

/** Characters kept at the end of a masked value; street addresses keep more. */
export const KEEP_DEFAULT = 4;
export const KEEP_ADDRESS = 6;

export function maskValue(value: string, keep: number = KEEP_DEFAULT): string {
  const chars = Array.from(value);
  if (chars.length <= keep) return "*".repeat(chars.length);
  return "*".repeat(chars.length - keep) + chars.slice(-keep).join("");
}

/** The eye icons of the page: open while a value is shown, with a speech bubble while masked. */
export const EYE_REVEALED = "\u{1F441}\u{FE0F}";
export const EYE_MASKED = "\u{1F441}\u{FE0F}\u{1F5E8}\u{FE0F}";

/** A calendar day stored as YYYY-MM-DD (anything after "T" ignored) in the user's date format. */
export function formatCalendarDay(stored: string | null | undefined): string | null {
  if (!stored) return null;
  const day = stored.split("T")[0];
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  if (!match) return day;
  // A local date built from the parts shows that same day in every time zone.
  return localDateText(new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])));
}

export function formatLocalDate(stamp: string | null | undefined): string {
  if (!stamp) return "";
  const parsed = new Date(stamp);
  return Number.isNaN(parsed.getTime()) ? stamp : localDateText(parsed);
}
