// Reading the text of a number field. An empty entry is 0; a text that plainly states a
// number in a customary way ("$1,250.50", "50%") is that number; anything else is no
// number at all, so that the form can say so instead of storing 0.

export const NOT_A_NUMBER = "Enter a number";

const PLAIN = /^[+-]?(\d+\.?\d*|\.\d+)$/;
const GROUPED = /^\d{1,3}(,\d{3})+(\.\d*)?$/;

/** The number a field's text means, 0 for an empty entry, or null when it states none. */
export function readNumberText(text: string): number | null {
  let t = text.trim();
  if (t === "") return 0;
  let sign = "";
  if (t[0] === "-" || t[0] === "+") {
    sign = t[0];
    t = t.slice(1).trimStart();
  }
  if (t.startsWith("$")) t = t.slice(1).trimStart();
  else if (t.endsWith("%")) t = t.slice(0, -1).trimEnd();
  if (sign === "" && (t[0] === "-" || t[0] === "+")) {
    sign = t[0];
    t = t.slice(1);
  }
  // Thousands commas only where they group three digits: "1,25" is no number.
  if (t.includes(",")) {
    if (!GROUPED.test(t)) return null;
    t = t.replace(/,/g, "");
  }
  if (!PLAIN.test(t)) return null;
  const n = Number(sign + t);
  return Number.isFinite(n) ? n : null;
}

/** The message of a number field whose text states no number, or undefined. */
export function numberMessage(text: string): string | undefined {
  return readNumberText(text) === null ? NOT_A_NUMBER : undefined;
}

let dollarFormat: Intl.NumberFormat | undefined;

/** An amount stored in cents as the screens show it: grouped, always with its two decimals. */
export function dollarsText(cents: number): string {
  dollarFormat ??= new Intl.NumberFormat(undefined, { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return dollarFormat.format(cents / 100);
}
