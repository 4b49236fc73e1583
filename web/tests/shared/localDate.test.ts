import { describe, expect, it } from "vitest";
import { localDateText } from "../../src/shared/localDate";

describe("localDateText", () => {
  it.each([
    new Date(2026, 2, 1),
    new Date("2024-12-31T23:59:59.999999+00:00"),
    new Date(1999, 0, 9),
    new Date("not a date"),
  ])("writes %s as toLocaleDateString does", (date) => {
    expect(localDateText(date)).toBe(date.toLocaleDateString());
  });
});
