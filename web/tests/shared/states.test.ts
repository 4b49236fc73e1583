import { describe, expect, it } from "vitest";
import {
  isValidUsState,
  US_STATE_ABBREVIATIONS,
  US_STATE_CODES,
  US_STATE_NAMES,
  US_STATE_OPTIONS,
} from "../../src/shared/states";

describe("isValidUsState", () => {
  it.each([
    ["", true],
    ["   ", true],
    ["ca", true],
    ["CA", true],
    [" ny ", true],
    ["California", true],
    ["new hampshire", true],
    ["Calif", true],
    ["Calif.", true],
    ["calif..", false],
    ["DC", true],
    ["District of Columbia", true],
    ["PR", true],
    ["Wisc.", true],
    ["ZZ", false],
    ["XX", false],
    ["Californ", false],
    ["Cal-if", false],
  ])("%j is %s", (text, valid) => {
    expect(isValidUsState(text)).toBe(valid);
  });
});

describe("state tables", () => {
  it("hold 56 codes and names and 58 abbreviations", () => {
    expect([US_STATE_CODES.length, US_STATE_NAMES.length, US_STATE_ABBREVIATIONS.length]).toEqual([56, 56, 58]);
  });

  it("offer the 50 states alphabetically by name, with capitals", () => {
    expect(US_STATE_OPTIONS).toHaveLength(50);
    const labels = US_STATE_OPTIONS.map((o) => o.label);
    expect(labels.slice(0, 4)).toEqual(["Alabama", "Alaska", "Arizona", "Arkansas"]);
    expect(labels.slice(-3)).toEqual(["West Virginia", "Wisconsin", "Wyoming"]);
    expect(US_STATE_OPTIONS).toContainEqual({ value: "NH", label: "New Hampshire" });
    expect(US_STATE_OPTIONS.some((o) => ["DC", "PR", "VI", "GU", "MP", "AS"].includes(o.value))).toBe(false);
    expect([...labels].sort((a, b) => a.localeCompare(b))).toEqual(labels);
  });
});
