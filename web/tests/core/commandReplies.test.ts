// The command layer decodes each reply once: JSON text with its members, records by their
// schema. A reply of another form rejects with a text naming the command, never reaches a
// screen half-read; a native failure passes through unchanged.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { commands } from "../../src/core/commands";
import { fails, native } from "../fakeInvoke";
import { trust } from "../trusts/trustListFixtures";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

beforeEach(() => native.reset());

const clause = {
  id: "c1",
  amendment_id: "a1",
  clause_id: null,
  action: "add",
  original_text: null,
  new_text: "New wording",
  is_included_in_terms: false,
  created_at: "2026-01-01T00:00:00.000000+00:00",
};

describe("replies carrying JSON text", () => {
  it("reads a stored configuration, keeping entries and members as stored", async () => {
    const stored = [{ clause_id: "a", category: "core", is_included: true, custom_text: null, order: 1, note: "x" }, 7];
    native.set("get_trust_clause_configs", JSON.stringify({ clauses: JSON.stringify(stored) }));
    await expect(commands.getTrustClauseConfigs("t1")).resolves.toEqual(stored);
    native.set("get_trust_clause_configs", '{"clauses":"[]"}');
    await expect(commands.getTrustClauseConfigs("t1")).resolves.toEqual([]);
  });

  it.each(["not json", '{"clauses":"not json"}', '{"clauses":"{}"}', "null", '{"clauses":null}'])(
    "refuses the configuration reply %j",
    async (reply) => {
      native.set("get_trust_clause_configs", reply);
      await expect(commands.getTrustClauseConfigs("t1")).rejects.toMatch(
        /^The reply of get_trust_clause_configs could not be read: /,
      );
    },
  );

  it("reads the amendment list, the detail and the clauses for the terms", async () => {
    const amendment = {
      id: "a1",
      trust_id: "t1",
      name: "First",
      description: null,
      effective_date: null,
      status: "draft",
      created_at: "2026-01-01T00:00:00.000000+00:00",
      updated_at: null,
    };
    native.reset({
      get_amendments: JSON.stringify([amendment]),
      get_amendment_detail: JSON.stringify({ amendment, clauses: [clause], signatures: [] }),
      get_amendment_clauses_for_terms: JSON.stringify([{ ...clause, amendment_name: "First" }]),
    });
    await expect(commands.getAmendments("t1")).resolves.toEqual([amendment]);
    await expect(commands.getAmendmentDetail("a1")).resolves.toEqual({ amendment, clauses: [clause], signatures: [] });
    await expect(commands.getAmendmentClausesForTerms("t1")).resolves.toEqual([{ ...clause, amendment_name: "First" }]);
  });

  it.each([
    ["{oops", /not JSON text/],
    ['{"id":"c1"}', /could not be read: expected array$/],
    ['[{"id":"c1"}]', /^The reply of get_amendment_clauses_for_terms could not be read: 0\.amendment_id: /],
  ])("refuses the amendment clauses %j", async (reply, text) => {
    native.set("get_amendment_clauses_for_terms", reply);
    await expect(commands.getAmendmentClausesForTerms("t1")).rejects.toMatch(text);
  });

  it("reads the import counts, with no unreadable values when the member is absent", async () => {
    native.set("import_full_backup", '{"errors":["Trust B: disk full"],"imported":2}');
    await expect(commands.importFullBackup("/b.json")).resolves.toEqual({
      imported: 2,
      errors: ["Trust B: disk full"],
      unreadable: 0,
    });
    native.set("import_full_backup", '{"errors":[],"imported":1,"unreadable_values":3}');
    await expect(commands.importFullBackup("/b.json")).resolves.toEqual({ imported: 1, errors: [], unreadable: 3 });
  });
});

describe("typed replies", () => {
  it("passes a record through and refuses one whose member has another type", async () => {
    native.set("get_trust", trust("t1", "Smith Family Trust"));
    await expect(commands.getTrust("t1")).resolves.toEqual(trust("t1", "Smith Family Trust"));
    native.set("get_trust", { ...trust("t1", "Smith"), is_draft: "yes" });
    await expect(commands.getTrust("t1")).rejects.toMatch(
      /^The reply of get_trust could not be read: is_draft: expected boolean$/,
    );
  });

  it("passes a native failure through unchanged", async () => {
    native.set("get_trust", fails("Query returned no rows"));
    await expect(commands.getTrust("nope")).rejects.toBe("Query returned no rows");
  });

  it("answers nothing for null, and refuses another value where none is due", async () => {
    native.set("lock_app", null);
    await expect(commands.lockApp()).resolves.toBeUndefined();
    native.set("lock_app", "done");
    await expect(commands.lockApp()).rejects.toMatch(/^The reply of lock_app could not be read/);
  });

  it("gives null for an inactivity timeout that is not a number, for the caller's default", async () => {
    native.set("get_inactivity_timeout", 0);
    await expect(commands.getInactivityTimeout()).resolves.toBe(0);
    native.set("get_inactivity_timeout", "5");
    await expect(commands.getInactivityTimeout()).resolves.toBeNull();
  });
});
