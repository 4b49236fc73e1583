// Input masks (rebuilt from the digits on every change) and the display mask for protected digits.

function digitsOf(text: string | null | undefined): string {
  return (text ?? "").replace(/\D/g, "");
}

function tenDigitPhone(d: string): string {
  return `(${d.slice(0, 3)}) ${d.slice(3, 6)}-${d.slice(6)}`;
}

/**
 * A separator is written only once a digit follows it, so Backspace over a separator
 * really shortens the number and the field can always be emptied.
 */
export function formatPhone(text: string): string {
  const d = digitsOf(text);
  if (d.length === 0) return "";
  if (d.length <= 3) return `(${d}`;
  if (d.length <= 6) return `(${d.slice(0, 3)}) ${d.slice(3)}`;
  if (d.length <= 10) return tenDigitPhone(d);
  const lead = d.length - 10;
  return `+${d.slice(0, lead)} ${tenDigitPhone(d.slice(lead))}`;
}

export function formatEin(text: string): string {
  const d = digitsOf(text);
  if (d.length <= 2) return d;
  return `${d.slice(0, 2)}-${d.slice(2, 9)}`;
}

export function formatSsn(text: string): string {
  const d = digitsOf(text);
  if (d.length <= 3) return d;
  if (d.length <= 5) return `${d.slice(0, 3)}-${d.slice(3)}`;
  return `${d.slice(0, 3)}-${d.slice(3, 5)}-${d.slice(5, 9)}`;
}

export type TaxIdType = "ein" | "ssn";

export function formatTaxId(type: string, text: string): string {
  return type === "ein" ? formatEin(text) : formatSsn(text);
}

export function detectTaxIdType(text: string): TaxIdType {
  const compact = text.replace(/\s/g, "");
  const hyphen = compact.indexOf("-");
  if (hyphen === 2) return "ein";
  if (hyphen === 3) return "ssn";
  return digitsOf(compact).length > 9 ? "ein" : "ssn";
}

/** "****" and the last `keep` digits; "****" alone when there are no more digits than that. */
export function maskDigits(value: string | null | undefined, keep = 4): string {
  if (!value) return "";
  const d = digitsOf(value);
  return d.length > keep ? `****${d.slice(-keep)}` : "****";
}
