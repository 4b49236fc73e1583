import { describe, expect, it } from "vitest";
import {
  applyVestingAge,
  buildDefaultClauseConfig,
  vestingAgeFromText,
  withGlobalClause,
  type ClauseConfig,
  type ClauseTemplate,
} from "../../src/terms/clauseConfig";
import { createSerialQueue } from "../../src/terms/serialQueue";

// The template list in library order, as get_templates lists a fresh database, plus one
// promoted amendment clause.
const TEMPLATES: ClauseTemplate[] = [
  ["trust_declaration", "core"],
  ["grantor_identification", "core"],
  ["trust_effective_date", "core"],
  ["revocability_statement", "core"],
  ["irrevocability_statement", "core"],
  ["trustee_appointment", "trustee"],
  ["successor_trustee", "trustee"],
  ["beneficiary_designation", "beneficiary"],
  ["distribution_standard", "distribution"],
  ["governing_law", "administrative"],
  ["spendthrift_clause", "special"],
  ["age_based_vesting", "distribution"],
  ["amendment_global_x", "amendment"],
  ["uncategorised", null],
].map(([id, category]) => ({
  id: id as string,
  name: `Name of ${id}`,
  description: "",
  type: "living",
  default_terms: "",
  required_fields: "",
  category,
}));

const CORE = [
  "trust_declaration",
  "grantor_identification",
  "trust_effective_date",
  "revocability_statement",
  "irrevocability_statement",
];

describe("default clause configuration", () => {
  it("walks the six categories in order, templates in list order, numbering from 1", () => {
    const config = buildDefaultClauseConfig(TEMPLATES, "living");
    expect(config.map((e) => e.clause_id)).toEqual([
      ...CORE,
      "trustee_appointment",
      "successor_trustee",
      "beneficiary_designation",
      "distribution_standard",
      "age_based_vesting",
      "governing_law",
      "spendthrift_clause",
    ]);
    expect(config.map((e) => e.order)).toEqual(config.map((_, i) => i + 1));
    expect(config.every((e) => e.custom_text === null)).toBe(true);
    expect(config.find((e) => e.clause_id === "age_based_vesting")?.category).toBe("distribution");
  });

  it.each<[string, string[]]>([
    ["living", ["trust_declaration", "grantor_identification", "trust_effective_date", "revocability_statement"]],
    ["revocable", ["trust_declaration", "grantor_identification", "trust_effective_date", "revocability_statement"]],
    ["", ["trust_declaration", "grantor_identification", "trust_effective_date", "revocability_statement"]],
    [
      "irrevocable",
      ["trust_declaration", "grantor_identification", "trust_effective_date", "irrevocability_statement"],
    ],
    [
      "testamentary",
      ["trust_declaration", "grantor_identification", "trust_effective_date", "irrevocability_statement"],
    ],
    ["charitable", ["trust_declaration", "grantor_identification", "trust_effective_date", "irrevocability_statement"]],
    [
      "special_needs",
      ["trust_declaration", "grantor_identification", "trust_effective_date", "irrevocability_statement"],
    ],
    [
      "asset_protection",
      ["trust_declaration", "grantor_identification", "trust_effective_date", "irrevocability_statement"],
    ],
    ["custom", ["trust_declaration", "grantor_identification", "trust_effective_date"]],
    ["unheard_of", ["trust_declaration", "grantor_identification", "trust_effective_date"]],
  ])("a %j trust includes exactly %j; every template stays listed", (type, included) => {
    const config = buildDefaultClauseConfig(TEMPLATES, type);
    expect(config.filter((e) => e.is_included).map((e) => e.clause_id)).toEqual(included);
    expect(config).toHaveLength(12);
  });
});

describe("vesting age", () => {
  const TEMPLATE = "At {{VESTING_AGE}} the share vests; before {{VESTING_AGE}} at discretion.";

  it.each([
    [TEMPLATE, "25"],
    ["At 30 the share vests; before 30 at discretion.", "30"],
    ["At 030 the share vests.", "030"],
    ["Age 40, then 50 {{VESTING_AGE}}", "25"],
    ["No age stated.", "25"],
    ["", "25"],
  ])("%j reads as %s", (text, age) => {
    expect(vestingAgeFromText(text)).toBe(age);
  });

  it("writes the age in place of every placeholder, 25 when the field is empty", () => {
    expect(applyVestingAge(TEMPLATE, "30")).toBe("At 30 the share vests; before 30 at discretion.");
    expect(applyVestingAge(TEMPLATE, "")).toBe("At 25 the share vests; before 25 at discretion.");
    expect(vestingAgeFromText(applyVestingAge(TEMPLATE, "42"))).toBe("42");
  });
});

describe("global amendment clauses", () => {
  const config: ClauseConfig[] = buildDefaultClauseConfig(TEMPLATES, "living");

  it("appends with the next order and removes again", () => {
    const added = withGlobalClause(config, "amendment_global_x", true);
    expect(added).toHaveLength(13);
    expect(added[12]).toEqual({
      clause_id: "amendment_global_x",
      category: "amendment",
      is_included: true,
      custom_text: null,
      order: 13,
    });
    expect(withGlobalClause(added, "amendment_global_x", false)).toEqual(config);
    expect(withGlobalClause(added, "amendment_global_x", true)).toHaveLength(13);
  });
});

describe("serial queue", () => {
  it("runs jobs one at a time in order, and a failed job does not stop the next", async () => {
    const queue = createSerialQueue();
    const log: string[] = [];
    let release!: () => void;
    const first = queue.run(
      () =>
        new Promise<void>((resolve) => {
          log.push("first start");
          release = () => {
            log.push("first end");
            resolve();
          };
        }),
    );
    const second = queue.run(async () => {
      log.push("second");
      throw new Error("boom");
    });
    const third = queue.run(async () => {
      log.push("third");
    });
    await Promise.resolve();
    expect(log).toEqual(["first start"]);
    release();
    await first;
    await expect(second).rejects.toThrow("boom");
    await third;
    await queue.idle();
    expect(log).toEqual(["first start", "first end", "second", "third"]);
  });
});
