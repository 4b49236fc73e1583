/// <reference types="node" />
// Each kind's card against the native column table's protected flags: a protected value is
// shown on a card only masked, so a protected column added to a card as a plain line fails
// here. The card is drawn from a probe record whose every text column holds a value naming
// its column, and every title, line and badge the card shows is searched for those values.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import type { EntityRecord } from "../../src/trusts/entityTabs";
import type { CardContext } from "../../src/trusts/kinds/descriptor";
import { KINDS } from "../../src/trusts/kinds";

interface NativeColumn {
  key: string;
  kind: string;
  nullable: boolean;
  protected: boolean;
}

interface NativeTable {
  tables: { name: string; entity_type: string; columns: NativeColumn[] }[];
}

const native = JSON.parse(readFileSync(resolve(__dirname, "../core/native-table.json"), "utf8")) as NativeTable;

// Protected values the screens show in full on their cards: a trustee's compensation and a
// representative's authority.
const SHOWN_IN_FULL: Readonly<Record<string, readonly string[]>> = {
  trustees: ["compensation"],
  representatives: ["authority"],
};

const probeText = (key: string) => `probe-${key}-value`;

function probeRecord(columns: readonly NativeColumn[]): EntityRecord {
  const record: Record<string, unknown> = {};
  for (const column of columns) {
    if (column.kind === "text") record[column.key] = probeText(column.key);
    else if (column.kind === "flag") record[column.key] = true;
    else record[column.key] = 7;
  }
  return record as unknown as EntityRecord;
}

/** Every text a card shows outside its masked rows. */
function plainTexts(tab: keyof typeof KINDS, record: EntityRecord): string[] {
  const { card } = KINDS[tab];
  const allocationNames = { [record.id]: probeText("allocation") };
  const context: CardContext = { allocationNames };
  const texts = [card.title(record)];
  for (const row of card.rows) {
    if ("line" in row) {
      const text = row.line(record, context);
      if (text) texts.push(text);
    } else if ("badge" in row) texts.push(row.badge(record).text);
  }
  return texts;
}

function tableOf(name: string) {
  const found = native.tables.find((t) => t.name === name);
  if (!found) throw new Error(`no native table ${name}`);
  return found;
}

describe("protected values on the cards", () => {
  it("the native table marks protected columns", () => {
    const trustees = tableOf("trustees").columns;
    expect(trustees.find((c) => c.key === "email")?.protected).toBe(true);
    expect(trustees.find((c) => c.key === "name")?.protected).toBe(false);
  });

  it.each(Object.keys(KINDS) as (keyof typeof KINDS)[])(
    "%s: each protected column appears on the card only masked",
    (tab) => {
      const columns = tableOf(tab).columns;
      const record = probeRecord(columns);
      const shown = plainTexts(tab, record).join("\n");
      const inFull = SHOWN_IN_FULL[tab] ?? [];
      for (const column of columns.filter((c) => c.protected && !inFull.includes(c.key))) {
        expect(shown, `${tab}.${column.key} shown unmasked`).not.toContain(probeText(column.key));
      }
      const masked = KINDS[tab].card.rows.flatMap((row) => ("masked" in row ? row.masked : []));
      for (const row of masked) {
        expect(
          columns.find((c) => c.key === row.field)?.protected,
          `${tab}.${row.field} masked but not a protected column`,
        ).toBe(true);
      }
    },
  );

  it.each(Object.entries(SHOWN_IN_FULL))("%s: the values shown in full are protected and shown", (tab, keys) => {
    const columns = tableOf(tab).columns;
    const shown = plainTexts(tab as keyof typeof KINDS, probeRecord(columns)).join("\n");
    for (const key of keys) {
      expect(columns.find((c) => c.key === key)?.protected, `${tab}.${key}`).toBe(true);
      expect(shown, `${tab}.${key}`).toContain(probeText(key));
    }
  });
});
