import { describe, expect, it } from "vitest";
import {
  VARIABLE_CATALOGUE,
  VARIABLE_CATEGORIES,
  clauseCountText,
  placeholderNames,
  searchVariables,
  variableDescription,
} from "../../src/terms/variableCatalogue";

const ASSET_CLAUSES = [
  "asset_assignment_real_estate",
  "asset_assignment_bank_account",
  "asset_assignment_investment",
  "asset_assignment_vehicle",
  "asset_assignment_personal_property",
  "asset_assignment_business",
];

describe("variable catalogue", () => {
  it("holds 46 distinct upper-case names, each of a known category", () => {
    const names = VARIABLE_CATALOGUE.map((e) => e.name);
    expect(names).toHaveLength(46);
    expect(new Set(names).size).toBe(46);
    for (const name of names) expect(name).toMatch(/^[A-Z][A-Z_]*$/);
    const categories = new Set(VARIABLE_CATEGORIES.map((c) => c.category));
    for (const entry of VARIABLE_CATALOGUE) expect(categories.has(entry.category)).toBe(true);
  });

  it("counts per category follow the catalogue order", () => {
    const counts = Object.fromEntries(
      VARIABLE_CATEGORIES.map(({ category }) => [
        category,
        VARIABLE_CATALOGUE.filter((e) => e.category === category).length,
      ]),
    );
    expect(counts).toEqual({
      beneficiary: 10,
      grantor: 7,
      trustee: 9,
      trust: 9,
      distribution: 3,
      administrative: 7,
      special: 1,
    });
    expect(VARIABLE_CATALOGUE[0].name).toBe("GRANTOR_NAME");
    expect(VARIABLE_CATALOGUE[45].name).toBe("ASSET_ALLOCATION");
  });

  it.each([
    ["GRANTOR_NAME", 8],
    ["GRANTOR_ADDRESS", 1],
    ["TRUSTEE_NAME", 7],
    ["PRIMARY_OR_CONTINGENT", 2],
    ["TRUST_NAME", 8],
    ["TRUST_TYPE", 3],
    ["GOVERNING_STATE", 3],
    ["EFFECTIVE_DATE", 8],
    ["REVOCABILITY_POWER", 2],
    ["TOTAL_ASSET_VALUE", 6],
    ["ASSET_ALLOCATION", 6],
  ])("%s is used by %i clauses", (name, count) => {
    expect(VARIABLE_CATALOGUE.find((e) => e.name === name)?.clauses).toHaveLength(count);
  });

  it("names the six asset-assignment clauses in their order", () => {
    const trustee = VARIABLE_CATALOGUE.find((e) => e.name === "TRUSTEE_NAME");
    expect(trustee?.clauses).toEqual(["trustee_appointment", ...ASSET_CLAUSES]);
    const trustName = VARIABLE_CATALOGUE.find((e) => e.name === "TRUST_NAME");
    expect(trustName?.clauses).toEqual(["trust_declaration", ...ASSET_CLAUSES, "age_based_vesting"]);
  });

  it("describes names, and names outside the catalogue as having no description", () => {
    expect(variableDescription("PRIMARY_OR_CONTINGENT")).toBe(
      'Either "Primary" or "Contingent" depending on beneficiary designation type',
    );
    expect(variableDescription("VESTING_AGE")).toBe("Age at which a beneficiary becomes fully vested in their share");
    expect(variableDescription("NOT_A_NAME")).toBe("(no description)");
  });

  it.each([
    [1, "1 clause"],
    [2, "2 clauses"],
    [8, "8 clauses"],
    [0, "0 clauses"],
  ])("%i reads %s", (count, text) => {
    expect(clauseCountText(count)).toBe(text);
  });

  it("finds placeholder names in order, repeats kept, also names outside the catalogue", () => {
    expect(placeholderNames("{{A}} x {{VESTING_AGE}} {{ NOPE }} {{VESTING_AGE}}{{x1_y}} {{}} {BAD}")).toEqual([
      "A",
      "VESTING_AGE",
      "VESTING_AGE",
      "x1_y",
    ]);
  });
});

describe("searchVariables", () => {
  const shown = (search: string) =>
    searchVariables(search).flatMap((g) => g.entries.map((e) => `${g.label}:${e.name}`));

  const STATE = [
    "Beneficiary:BENEFICIARY_STATE",
    "Grantor:GRANTOR_STATE",
    "Trustee:TRUSTEE_STATE",
    "Trust:TRUST_STATE",
    "Trust:GOVERNING_STATE",
    "Trust:REVOCABILITY_STATEMENT",
    "Administrative:BOND_STATEMENT",
  ];

  it.each<[string, string[]]>([
    ["STATE", STATE],
    ["state", STATE],
    [" state", []],
    ["zzzz-nothing", []],
    ["hems", ["Distribution:DISTRIBUTION_STANDARD"]],
    ["spendthrift", ["Special:SPENDTHRIFT_EXCEPTIONS"]],
    ['"primary"', ["Beneficiary:PRIMARY_OR_CONTINGENT"]],
  ])("%j lists %j", (search, expected) => {
    expect(shown(search)).toEqual(expected);
  });

  it("lists every entry for an empty or blank search, grouped in label order", () => {
    for (const search of ["", "   "]) {
      const groups = searchVariables(search);
      expect(groups.map((g) => g.label)).toEqual([
        "Beneficiary",
        "Grantor",
        "Trustee",
        "Trust",
        "Distribution",
        "Administrative",
        "Special",
      ]);
      expect(groups.reduce((n, g) => n + g.entries.length, 0)).toBe(46);
    }
  });
});
