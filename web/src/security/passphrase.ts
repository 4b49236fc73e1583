// The passphrase rules as the native half applies them, checked here first so the user sees
// the reason before anything is sent; plus the strength meter, the recovery-code shape and
// what a refused passphrase is told.
import * as z from "zod/mini";
import type { UnlockResponse } from "../core/types";
import "../shared/zodLocale";

export const PASSPHRASE_MESSAGES = {
  length: "Passphrase must be at least 8 characters",
  number: "Passphrase must include at least one number",
  symbol: "Passphrase must include at least one symbol (!@#$%^&*...)",
} as const;

const DIGIT = /[0-9]/;
const UPPER = /[A-Z]/;
const LOWER = /[a-z]/;
const SYMBOL = /[^A-Za-z0-9]/;

/** Length in characters (code points), so a letter outside the basic plane counts once. */
function charCount(text: string): number {
  return [...text].length;
}

// The checks run in this order and zod reports their issues in the same order: the first
// issue is the first rule that failed.
const passphraseSchema = z.string().check(
  z.refine((text) => charCount(text) >= 8, PASSPHRASE_MESSAGES.length),
  z.regex(DIGIT, PASSPHRASE_MESSAGES.number),
  z.regex(SYMBOL, PASSPHRASE_MESSAGES.symbol),
);

/** The message of the first rule the text breaks, or null when it keeps them all. */
export function validatePassphrase(text: string): string | null {
  const result = passphraseSchema.safeParse(text);
  return result.success ? null : (result.error.issues[0]?.message ?? PASSPHRASE_MESSAGES.length);
}

/** Which of the screen's requirement lines are met. */
export function passphraseRequirements(text: string) {
  return {
    length: charCount(text) >= 8,
    number: DIGIT.test(text),
    symbol: SYMBOL.test(text),
  };
}

export type StrengthLevel = 1 | 2 | 3;

export interface PassphraseStrength {
  /** 0 to 6 points. */
  score: number;
  level: StrengthLevel;
  label: "Weak" | "Medium" | "Strong";
  /** Tailwind background class of the level's colour. */
  color: string;
}

/** One point each for 8+ and 12+ characters, upper case, lower case, a digit, a symbol; null for "". */
export function passphraseStrength(text: string): PassphraseStrength | null {
  if (text === "") return null;
  const length = charCount(text);
  const points = [length >= 8, length >= 12, UPPER.test(text), LOWER.test(text), DIGIT.test(text), SYMBOL.test(text)];
  const score = points.filter(Boolean).length;
  if (score <= 2) return { score, level: 1, label: "Weak", color: "bg-red-500" };
  if (score <= 4) return { score, level: 2, label: "Medium", color: "bg-yellow-500" };
  return { score, level: 3, label: "Strong", color: "bg-green-500" };
}

/** Upper-case letters and digits only, grouped as XXXX-XXXX-XXXX; anything past 12 is dropped. */
export function formatRecoveryCode(text: string): string {
  const clean = text
    .replace(/[^A-Za-z0-9]/g, "")
    .toUpperCase()
    .slice(0, 12);
  if (clean.length <= 4) return clean;
  if (clean.length <= 8) return `${clean.slice(0, 4)}-${clean.slice(4)}`;
  return `${clean.slice(0, 4)}-${clean.slice(4, 8)}-${clean.slice(8)}`;
}

/** The code as the native half takes it: without its hyphens. */
export function plainRecoveryCode(formatted: string): string {
  return formatted.replace(/-/g, "");
}

/** Seconds as m:ss (300 → "5:00", 65 → "1:05"). */
export function formatCountdown(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

const ATTEMPTS_BEFORE_LOCKOUT = 3;

/** What the user is told of a passphrase the native half refused (the unlock and the key move). */
export function refusedPassphraseText(reply: Pick<UnlockResponse, "failed_attempts" | "lockout_seconds">): string {
  if (reply.lockout_seconds !== null && reply.lockout_seconds > 0) {
    return `Too many failed attempts. Try again in ${formatCountdown(reply.lockout_seconds)}`;
  }
  const left = ATTEMPTS_BEFORE_LOCKOUT - reply.failed_attempts;
  return `Incorrect passphrase. ${left} attempt${left === 1 ? "" : "s"} remaining.`;
}
