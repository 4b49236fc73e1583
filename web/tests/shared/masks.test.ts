import { describe, expect, it } from "vitest";
import { detectTaxIdType, formatEin, formatPhone, formatSsn, formatTaxId, maskDigits } from "../../src/shared/masks";

describe("formatPhone", () => {
  it.each([
    ["", ""],
    ["abc", ""],
    ["5", "(5"],
    ["555", "(555"],
    // A separator appears only once a digit follows it, so Backspace always shortens the number.
    ["5551", "(555) 1"],
    ["555123", "(555) 123"],
    ["5551234", "(555) 123-4"],
    ["555123456", "(555) 123-456"],
    ["5551234567", "(555) 123-4567"],
    ["555.123.4567", "(555) 123-4567"],
    ["15551234567", "+1 (555) 123-4567"],
    ["445551234567", "+44 (555) 123-4567"],
    ["(555) 12a3", "(555) 123"],
  ])("%j shows as %j", (typed, shown) => {
    expect(formatPhone(typed)).toBe(shown);
  });

  it("lets Backspace empty a full number one digit at a time", () => {
    let text = formatPhone("5551234567");
    const seen: string[] = [];
    while (text !== "") {
      text = formatPhone(text.slice(0, -1));
      seen.push(text);
    }
    expect(seen).toEqual([
      "(555) 123-456",
      "(555) 123-45",
      "(555) 123-4",
      "(555) 123",
      "(555) 12",
      "(555) 1",
      "(555",
      "(55",
      "(5",
      "",
    ]);
  });
});

describe("formatEin and formatSsn", () => {
  it.each([
    [formatEin, "1", "1"],
    [formatEin, "12", "12"],
    [formatEin, "123", "12-3"],
    [formatEin, "123456789", "12-3456789"],
    [formatEin, "1234567890", "12-3456789"],
    [formatEin, "12-34x56789", "12-3456789"],
    [formatSsn, "123", "123"],
    [formatSsn, "1234", "123-4"],
    [formatSsn, "12345", "123-45"],
    [formatSsn, "123456", "123-45-6"],
    [formatSsn, "1234567890", "123-45-6789"],
  ])("%o(%j) is %j", (mask, typed, shown) => {
    expect(mask(typed)).toBe(shown);
  });

  it.each([
    ["ein", "123456789", "12-3456789"],
    ["ssn", "123456789", "123-45-6789"],
    ["other", "123456789", "123-45-6789"],
  ])("formatTaxId(%j) masks as its type", (type, typed, shown) => {
    expect(formatTaxId(type, typed)).toBe(shown);
  });
});

describe("detectTaxIdType", () => {
  it.each([
    ["12-3456789", "ein"],
    ["123-45-6789", "ssn"],
    [" 12 -3456789", "ein"],
    ["1234567890", "ein"],
    ["123456789", "ssn"],
    ["1-23456789", "ssn"],
    ["", "ssn"],
  ])("%j is %j", (text, type) => {
    expect(detectTaxIdType(text)).toBe(type);
  });
});

describe("maskDigits", () => {
  it.each([
    [null, 4, ""],
    [undefined, 4, ""],
    ["", 4, ""],
    ["(555) 123-4567", 4, "****4567"],
    ["555.123.4567", 4, "****4567"],
    ["90210", 4, "****0210"],
    ["1234", 4, "****"],
    ["Main Street", 4, "****"],
    ["12 Main Street, Apt 345", 4, "****2345"],
    ["123456", 2, "****56"],
  ])("%j keeping %i is %j", (value, keep, shown) => {
    expect(maskDigits(value, keep)).toBe(shown);
  });
});
