import { describe, expect, it } from "vitest";
import {
  formatCountdown,
  formatRecoveryCode,
  passphraseStrength,
  refusedPassphraseText,
  validatePassphrase,
} from "../../src/security/passphrase";

const SHORT = "Passphrase must be at least 8 characters";
const NUMBER = "Passphrase must include at least one number";
const SYMBOL = "Passphrase must include at least one symbol (!@#$%^&*...)";

describe("validatePassphrase", () => {
  it.each([
    ["", SHORT],
    ["a1!", SHORT], // short and nothing else checked: the first failed rule wins
    ["abc1!xy", SHORT],
    ["abcdefgh", NUMBER], // no digit and no symbol: the digit rule comes first
    ["abcdefg!", NUMBER],
    ["abcdefg1", SYMBOL],
    ["ABCDEFG1", SYMBOL],
    ["abcdefg1!", null],
    ["abcdef 1", null], // a space is a symbol
    ["pässwor1", null], // a non-ASCII letter counts as a symbol here, as it is not A-Z, a-z, 0-9
    ["😀😀😀😀😀😀😀1", null], // eight characters, though more UTF-16 units
    ["😀😀😀1", SHORT], // four characters, though eight UTF-16 units
  ])("%j → %j", (text, message) => {
    expect(validatePassphrase(text)).toBe(message);
  });
});

describe("passphraseStrength", () => {
  it("has no strength for an empty text", () => {
    expect(passphraseStrength("")).toBeNull();
  });

  it.each([
    ["abcdefgh", 2, 1, "Weak"], // length 8 + lower
    ["a", 1, 1, "Weak"],
    ["Ab1", 3, 2, "Medium"],
    ["abcdefg1", 3, 2, "Medium"],
    ["Abcdefg1", 4, 2, "Medium"],
    ["Abcdefg1!", 5, 3, "Strong"],
    ["Abcdefghij1!", 6, 3, "Strong"], // 12 characters with every class
    ["abcdefghijkl", 3, 2, "Medium"], // 8+, 12+, lower
  ])("%j scores %i (level %i, %s)", (text, score, level, label) => {
    expect(passphraseStrength(text)).toMatchObject({ score, level, label });
  });
});

describe("formatRecoveryCode", () => {
  it.each([
    ["", ""],
    ["ab", "AB"],
    ["abcd", "ABCD"],
    ["abcde", "ABCD-E"],
    ["abcd efgh", "ABCD-EFGH"],
    ["abcd-efgh-i", "ABCD-EFGH-I"],
    ["abcd efgh_ijkl", "ABCD-EFGH-IJKL"],
    ["ab.cd/ef:gh ij,kl", "ABCD-EFGH-IJKL"],
    ["ABCD-EFGH-IJKLM", "ABCD-EFGH-IJKL"], // a thirteenth character is dropped
    ["ä1b2c3", "1B2C-3"], // only A-Z, a-z and 0-9 are kept
    ["ABCD-EFGH-IJK", "ABCD-EFGH-IJK"], // reformatting a formatted code changes nothing
  ])("%j → %j", (text, formatted) => {
    expect(formatRecoveryCode(text)).toBe(formatted);
  });
});

describe("formatCountdown", () => {
  it.each([
    [300, "5:00"],
    [65, "1:05"],
    [59, "0:59"],
    [0, "0:00"],
    [-3, "0:00"],
  ])("%i s → %s", (seconds, shown) => {
    expect(formatCountdown(seconds)).toBe(shown);
  });
});

describe("refusedPassphraseText", () => {
  it.each([
    [1, null, "Incorrect passphrase. 2 attempts remaining."],
    [2, null, "Incorrect passphrase. 1 attempt remaining."],
    [2, 0, "Incorrect passphrase. 1 attempt remaining."],
    [3, 300, "Too many failed attempts. Try again in 5:00"],
    [5, 65, "Too many failed attempts. Try again in 1:05"],
  ])("%i failed, lock-out %s → %s", (failed_attempts, lockout_seconds, shown) => {
    expect(refusedPassphraseText({ failed_attempts, lockout_seconds })).toBe(shown);
  });
});
