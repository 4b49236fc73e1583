// What an update sends for a field the form hides, for every field any kind hides, read from
// the kinds' own field lists: a field hidden later is covered without a line here. An edit
// of another field leaves what the record holds there alone (an import, an older release or an
// earlier choice may have put it there); an edit that changes the choice hiding it clears it;
// an add sends it as null.
import { describe, expect, it } from "vitest";
import type { EntityRecord } from "../../src/trusts/entityTabs";
import { ENTITY_TABS, KINDS, type AnyKind } from "../../src/trusts/kinds";
import type { FieldSpec, ShownWhen } from "../../src/trusts/kinds/descriptor";
import { sentData } from "../../src/trusts/kinds/values";

type Values = Record<string, unknown>;
// eslint-disable-next-line @typescript-eslint/no-explicit-any -- read through the kinds' own lists
type Spec = FieldSpec<any>;
// eslint-disable-next-line @typescript-eslint/no-explicit-any -- read through the kinds' own lists
type Condition = ShownWhen<any>;

const NOW = new Date("2026-04-02T09:00:00Z");
const TODAY = "2026-04-02";

/** Every value a field shows, with the conditions of that field and of the fields around it. */
function placesOf(fields: readonly Spec[], around: readonly Condition[] = []): { key: string; by: Condition[] }[] {
  return fields.flatMap((field) => {
    const by = field.shownWhen ? [...around, field.shownWhen] : [...around];
    switch (field.control) {
      case "row":
      case "group":
        return placesOf(field.fields, by);
      case "custom":
        return field.keys.map((key) => ({ key, by }));
      default:
        return [{ key: field.key, by }];
    }
  });
}

function controlOf(fields: readonly Spec[], key: string): Spec | undefined {
  for (const field of fields) {
    if (field.control === "row" || field.control === "group") {
      const inner = controlOf(field.fields, key);
      if (inner) return inner;
    } else if (field.control !== "custom" && field.key === key) {
      return field;
    }
  }
  return undefined;
}

/** The values the user can give the field that decides whether another is shown. */
function choicesOf(kind: AnyKind, key: string): unknown[] {
  const control = controlOf(kind.fields, key);
  if (control?.control === "checkbox") return [true, false];
  if (control?.control === "select") {
    const options = typeof control.options === "function" ? control.options(kind.initial(TODAY)) : control.options;
    return options.map((o) => o.value);
  }
  throw new Error(`no choices known for ${key}, which decides whether a field is shown`);
}

const shownFor = (by: readonly Condition[], values: Values) => by.every((c) => c.is(values[c.key]));

interface Case {
  tab: string;
  kind: AnyKind;
  key: string;
  by: Condition[];
  decidedBy: string;
  /** The choices of `decidedBy` that hide the field. */
  hiding: unknown[];
  choices: unknown[];
}

const CASES: Case[] = ENTITY_TABS.flatMap((tab) => {
  const kind = KINDS[tab];
  const sent = Object.keys(kind.data(kind.initial(TODAY), NOW, null));
  return placesOf(kind.fields)
    .filter(({ key, by }) => by.length > 0 && sent.includes(key))
    .flatMap(({ key, by }) =>
      by.map((condition) => {
        const choices = choicesOf(kind, condition.key);
        const hiding = choices.filter((choice) => !condition.is(choice));
        return { tab, kind, key, by, decidedBy: condition.key, hiding, choices };
      }),
    );
});

/** A stored record holding a value in the hidden field, and the form's values for its edit. */
function storedCase({ kind, key, decidedBy }: Case, hiding: unknown) {
  const held = `Stored ${key}`;
  const record = { id: "r1", trust_id: "t1", name: "Stored Name", [decidedBy]: hiding, [key]: held };
  const opened = kind.fill(record as unknown as EntityRecord, TODAY);
  // The kind must read the record's member into the value of the same name for this table.
  expect(opened[decidedBy], `${decidedBy} as the form opens`).toEqual(hiding);
  expect(opened[key], `${key} as the form opens`).toBe(held);
  return { record: record as unknown as EntityRecord, opened, held };
}

describe("a field the form hides", () => {
  it("is found in every kind that hides one", () => {
    const found = new Set(CASES.map((c) => `${c.tab}.${c.key}`));
    for (const known of [
      "beneficiaries.conditions",
      "trustees.successor_for",
      "assets.address",
      "assets.city",
      "assets.state",
      "assets.zip",
      "assets.institution",
      "assets.account_number",
    ])
      expect(found, known).toContain(known);
  });

  describe.each(CASES.map((c) => [`${c.tab}: ${c.key}, hidden by ${c.decidedBy}`, c] as const))("%s", (_label, c) => {
    const { kind, key, by, decidedBy, hiding, choices } = c;

    it("keeps its stored value when another field is edited", () => {
      for (const choice of hiding) {
        const { record, opened, held } = storedCase(c, choice);
        const first = kind.firstField;
        const data = sentData(kind, { ...opened, [first]: "Edited Name" }, NOW, record);
        expect(data[first]).toBe("Edited Name");
        if (key in data) expect(data[key], `under ${JSON.stringify(choice)}`).toBe(held);
      }
    });

    it(`is cleared when the edit changes ${decidedBy} and it stays hidden, and sent when shown`, () => {
      for (const from of hiding) {
        for (const to of choices.filter((choice) => choice !== from)) {
          const { record, opened, held } = storedCase(c, from);
          const edited = { ...opened, [decidedBy]: to };
          const data = sentData(kind, edited, NOW, record);
          expect(data[key], `${JSON.stringify(from)} to ${JSON.stringify(to)}`).toBe(
            shownFor(by, edited) ? held : null,
          );
        }
      }
    });

    it("is sent as null when adding", () => {
      for (const choice of hiding) {
        const values = { ...kind.initial(TODAY), [decidedBy]: choice, [key]: "Typed before" };
        expect(sentData(kind, values, NOW, null)[key], `under ${JSON.stringify(choice)}`).toBeNull();
      }
    });
  });
});
