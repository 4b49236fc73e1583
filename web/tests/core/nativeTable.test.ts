/// <reference types="node" />
// The page's command layer and record schemas against the native command and column tables.
// native-table.json is what the native half prints of its tables (vellacorde-interface-table),
// and a native test fails when it no longer is, so a command, argument key or column changed
// on either side alone fails one of the two.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, expectTypeOf, it } from "vitest";
import type * as z from "zod/mini";
import { amendmentClauseSchema, amendmentSchema, amendmentSignatureSchema } from "../../src/core/amendmentTypes";
import { arg, COMMANDS, ENTITY_TYPES, type CommandName, type CommandReply } from "../../src/core/commands";
import { clauseTemplateSchema, termsVersionSchema } from "../../src/core/termsTypes";
import {
  assetSchema,
  auditLogEntrySchema,
  beneficiarySchema,
  entityResponseSchema,
  grantorSchema,
  grantorVersionSchema,
  meetingMinuteSchema,
  representativeSchema,
  trustDocumentSchema,
  trusteeSchema,
  trustProtectorSchema,
  trustSchema,
} from "../../src/core/types";

interface NativeTable {
  commands: { name: string; args: { key: string; type: string }[] }[];
  tables: {
    name: string;
    entity_type: string;
    columns: { key: string; kind: string; nullable: boolean; protected: boolean }[];
  }[];
}

const native = JSON.parse(readFileSync(resolve(__dirname, "native-table.json"), "utf8")) as NativeTable;

type Shape = Record<string, z.ZodMiniType>;
const shapeOf = (schema: { shape: Shape }): Shape => schema.shape;

// The page's schema for each native argument type.
const ARG_OF_TYPE: Record<string, z.ZodMiniType> = {
  text: arg.text,
  optional_text: arg.optionalText,
  boolean: arg.boolean,
  optional_boolean: arg.optionalBoolean,
  u32: arg.u32,
  optional_u32: arg.optionalU32,
  text_list: arg.textList,
  optional_text_list: arg.optionalTextList,
  json: arg.json,
};

// The page's record schema for each native table whose rows reach it in replies.
const RECORD_OF_TABLE: Record<string, { shape: Shape }> = {
  trusts: trustSchema,
  beneficiaries: beneficiarySchema,
  trustees: trusteeSchema,
  grantors: grantorSchema,
  grantor_versions: grantorVersionSchema,
  representatives: representativeSchema,
  trust_protectors: trustProtectorSchema,
  assets: assetSchema,
  documents: trustDocumentSchema,
  meeting_minutes: meetingMinuteSchema,
  audit_logs: auditLogEntrySchema,
  amendments: amendmentSchema,
  amendment_clauses: amendmentClauseSchema,
  amendment_signatures: amendmentSignatureSchema,
  terms_versions: termsVersionSchema,
  templates: clauseTemplateSchema,
};

// What a member of each value kind takes, and what it refuses.
const KIND_PROBES: Record<string, { takes: unknown[]; refuses: unknown[] }> = {
  text: { takes: ["", "text"], refuses: [1, true] },
  number: { takes: [1, 2.5], refuses: ["1", true] },
  integer: { takes: [0, -3], refuses: [2.5, "1", true] },
  flag: { takes: [true, false], refuses: [1, "true"] },
};

function table(name: string) {
  const found = native.tables.find((t) => t.name === name);
  if (!found) throw new Error(`no native table ${name}`);
  return found;
}

describe("commands", () => {
  it("declares every native command, and only those", () => {
    expect(Object.keys(COMMANDS).sort()).toEqual(native.commands.map((c) => c.name).sort());
  });

  it("types every reply: none is left unknown", () => {
    type UnknownReplies = { [N in CommandName]: unknown extends CommandReply<N> ? N : never }[CommandName];
    expectTypeOf<UnknownReplies>().toBeNever();
  });

  it.each(native.commands.map((c) => [c.name, c.args] as const))(
    "%s reads the native argument keys, in order, with their types",
    (name, args) => {
      const declared = Object.entries(COMMANDS[name as keyof typeof COMMANDS].args as Shape);
      expect(declared.map(([key]) => key)).toEqual(args.map((a) => a.key));
      declared.forEach(([key, schema], i) => {
        expect(ARG_OF_TYPE[args[i].type], `${name}.${key}`).toBe(schema);
      });
    },
  );
});

describe("records", () => {
  it.each(Object.entries(RECORD_OF_TABLE))(
    "%s: the native columns' keys in order, each of its kind, null where the column may be empty",
    (name, schema) => {
      const columns = table(name).columns;
      const shape = shapeOf(schema);
      expect(Object.keys(shape)).toEqual(columns.map((c) => c.key));
      for (const column of columns) {
        const member = shape[column.key];
        const probes = KIND_PROBES[column.kind];
        const where = `${name}.${column.key}`;
        for (const value of probes.takes) expect(member.safeParse(value).success, `${where} takes ${value}`).toBe(true);
        for (const value of probes.refuses) {
          expect(member.safeParse(value).success, `${where} refuses ${JSON.stringify(value)}`).toBe(false);
        }
        expect(member.safeParse(null).success, `${where} null`).toBe(column.nullable);
      }
    },
  );

  it("the entity types are the eight kinds the record commands write, in table order", () => {
    expect([...ENTITY_TYPES]).toEqual(native.tables.filter((t) => t.entity_type !== "").map((t) => t.entity_type));
  });

  it("the entity response holds the trust and one list per kind, named as its table", () => {
    const shape = shapeOf(entityResponseSchema);
    const kinds = native.tables.filter((t) => t.entity_type !== "");
    expect(Object.keys(shape)).toEqual(["trust", ...kinds.map((t) => t.name)]);
    expect(shape.trust).toBe(trustSchema);
    for (const kind of kinds) {
      expect((shape[kind.name] as unknown as { def: { element: unknown } }).def.element, kind.name).toBe(
        RECORD_OF_TABLE[kind.name],
      );
    }
  });
});
