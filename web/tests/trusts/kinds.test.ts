/// <reference types="node" />
// The page's list of kinds against the native tables: each kind's tab is the list of a native
// table the record commands write, in the native order, and the entity_type the page sends for
// it is that table's. A kind that reached the page under another table's name or type would
// show an empty tab, or write into another table.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { ENTITY_TABS, isEntityTab, KINDS } from "../../src/trusts/kinds";

interface NativeTable {
  tables: { name: string; entity_type: string }[];
}

const native = JSON.parse(readFileSync(resolve(__dirname, "../core/native-table.json"), "utf8")) as NativeTable;
const kindTables = native.tables.filter((t) => t.entity_type !== "");

describe("the page's kinds", () => {
  it("are the native tables of the record commands, in their order, each with its entity type", () => {
    expect(ENTITY_TABS.map((tab) => [tab, KINDS[tab].entityType])).toEqual(
      kindTables.map((t) => [t.name, t.entity_type]),
    );
    expect(Object.keys(KINDS)).toEqual(ENTITY_TABS);
  });

  it.each([
    ["grantors", true],
    ["meeting_minutes", true],
    ["grantor_versions", false],
    ["overview", false],
    ["terms", false],
    ["toString", false],
  ])("%s is a kind's tab: %s", (view, expected) => {
    expect(isEntityTab(view)).toBe(expected);
  });
});
