import { describe, expect, it } from "vitest";
import { DEFAULT_POWERS, defaultExportFileName, exportTimestamp, togglePower } from "../../src/terms/termsExports";

const START = new Date(Date.UTC(2026, 2, 1, 14, 5, 9, 123));

describe("export file names", () => {
  it("time stamps in UTC without colons or dots", () => {
    expect(exportTimestamp(START)).toBe("2026-03-01T14-05-09");
  });

  it.each([
    ["pdf", "trust_terms_2026-03-01T14-05-09.pdf"],
    ["certificate", "trust_certificate_2026-03-01T14-05-09.pdf"],
    ["docx", "trust_terms_2026-03-01T14-05-09.docx"],
    ["json", "trust_terms_2026-03-01T14-05-09.json"],
  ] as const)("%s saves as %s", (kind, name) => {
    expect(defaultExportFileName(kind, START)).toBe(name);
  });
});

describe("certificate powers", () => {
  it("keep the order of ticking, the two defaults first", () => {
    let powers = [...DEFAULT_POWERS];
    powers = togglePower(powers, "tax_matters", true);
    powers = togglePower(powers, "borrow_money", true);
    expect(powers).toEqual(["buy_sell_property", "manage_accounts", "tax_matters", "borrow_money"]);
    powers = togglePower(powers, "buy_sell_property", false);
    powers = togglePower(powers, "buy_sell_property", true);
    expect(powers).toEqual(["manage_accounts", "tax_matters", "borrow_money", "buy_sell_property"]);
    expect(togglePower(["a"], "a", false)).toEqual([]);
  });
});
