import { describe, expect, it } from "vitest";
import { toggled, withMembership } from "../../src/shared/sets";

describe("set copies", () => {
  it.each([
    ["adds an absent item", ["a"], "b", ["a", "b"]],
    ["removes a present item", ["a", "b"], "a", ["b"]],
  ])("toggled %s", (_name, start, item, expected) => {
    const before = new Set(start);
    expect([...toggled(before, item)]).toEqual(expected);
    expect([...before]).toEqual(start);
  });

  it.each([
    ["adds all, keeping those already in", true, ["a", "b", "c"]],
    ["removes all, ignoring those not in", false, ["c"]],
  ])("withMembership %s", (_name, present, expected) => {
    const before = new Set(["a", "c"]);
    expect([...withMembership(before, ["a", "b"], present)].sort()).toEqual(expected);
    expect([...before]).toEqual(["a", "c"]);
  });
});
