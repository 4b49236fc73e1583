// Every native command, declared once: its name, its argument keys and types in the order the
// native half reads them, and the schema of its reply. A test holds this table to the native
// command table, so a renamed command or argument key fails there, not on a user's screen.
// Screens and stores call the functions below, never the command road itself.
//
// Replies are decoded here, once: a reply that carries JSON text is parsed with its members,
// and every reply is checked against its schema, so a screen gets typed values and never
// parses text itself.
//
// Failures: every function rejects with a `CommandError`, the native half's error text as it
// was sent (or a text saying which reply could not be read). Screens show it with String().
import * as z from "zod/mini";
import { flag, text } from "./columnKinds";
import { invokeCommand } from "./invokeCommand";
import {
  amendmentClauseEntrySchema,
  amendmentClauseSchema,
  amendmentDetailSchema,
  amendmentSchema,
  amendmentSignatureSchema,
} from "./amendmentTypes";
import { clauseTemplateSchema, storedClauseEntry, termsVersionSchema } from "./termsTypes";
import {
  auditLogEntrySchema,
  entityResponseSchema,
  grantorVersionSchema,
  lockStateResponseSchema,
  RECORD_KINDS,
  type RecordListKey,
  trustSchema,
  unlockResponseSchema,
} from "./types";

/** What a failed command rejects with: the native error text, unchanged. */
export type CommandError = string;

/** The record kinds the entity commands select their table by, in the native tables' order. */
export type EntityType = (typeof RECORD_KINDS)[RecordListKey]["entityType"];
export const ENTITY_TYPES: readonly EntityType[] = Object.values(RECORD_KINDS).map((kind) => kind.entityType);

/** A record's fields by their stored (snake_case) keys. */
export type EntityData = Record<string, unknown>;

const u32 = z.int().check(z.minimum(0), z.maximum(4294967295));

/** How the native half reads each type of argument (an optional one may be left out or null). */
export const arg = {
  text: z.string(),
  optionalText: z.optional(z.nullable(z.string())),
  boolean: z.boolean(),
  optionalBoolean: z.optional(z.nullable(z.boolean())),
  u32,
  optionalU32: z.optional(z.nullable(u32)),
  textList: z.array(z.string()),
  optionalTextList: z.optional(z.nullable(z.array(z.string()))),
  json: z.custom<EntityData | null>(),
} as const;

// ---- reply schemas ------------------------------------------------------------------------

/** A command that answers no value. */
const nothing = z.pipe(
  z.null(),
  z.transform((): void => undefined),
);
const texts = z.array(text);

const parsedJson = z.transform((value: string, ctx): unknown => {
  try {
    return JSON.parse(value);
  } catch (error) {
    ctx.issues.push({ code: "custom", message: `not JSON text (${String(error)})`, input: value });
    return z.NEVER;
  }
});

/** A reply that carries JSON text, parsed and then read with `inner`. */
function jsonText<T extends z.ZodMiniType>(inner: T) {
  return z.pipe(z.pipe(z.string(), parsedJson), inner);
}

/** What the member `key` of the decoded reply holds. */
function member<T extends z.ZodMiniType, K extends keyof z.output<T>>(outer: T, key: K) {
  return z.pipe(
    outer,
    z.transform((reply: z.output<T>) => reply[key]),
  );
}

/**
 * What a PDF export answers: the path it wrote, or, where some characters could not be printed
 * (no installed font has them), the path with the sentence that says so.
 */
const pdfExportReply = z.pipe(
  z.union([text, z.object({ output_path: text, notice: text })]),
  z.transform((reply: string | { output_path: string; notice: string }) =>
    typeof reply === "string"
      ? { outputPath: reply, notice: "" }
      : { outputPath: reply.output_path, notice: reply.notice },
  ),
);

/** A stored configuration document as a member of a reply: JSON text of the list of entries. */
const storedConfig = jsonText(z.array(storedClauseEntry));

/** The counts of an import: trusts imported, the per-trust errors, values no key here can read. */
const importReply = z.pipe(
  jsonText(z.object({ errors: texts, imported: z.int(), unreadable_values: z.optional(z.int()) })),
  z.transform(
    ({ errors, imported, unreadable_values }: { errors: string[]; imported: number; unreadable_values?: number }) => ({
      imported,
      errors,
      unreadable: unreadable_values ?? 0,
    }),
  ),
);
export type ImportReply = z.output<typeof importReply>;

// ---- the command table --------------------------------------------------------------------

function command<A extends z.core.$ZodShape, R extends z.ZodMiniType>(args: A, reply: R) {
  return { args, reply };
}

const byTrust = { trustId: arg.text };

export const COMMANDS = {
  ping: command({}, text),
  get_trusts: command({}, z.array(trustSchema)),
  get_trust: command({ id: arg.text }, trustSchema),
  create_trust: command(
    { name: arg.text, trustType: arg.text, state: arg.optionalText, effectiveDate: arg.optionalText },
    trustSchema,
  ),
  update_trust: command(
    {
      id: arg.text,
      name: arg.optionalText,
      trustType: arg.optionalText,
      state: arg.optionalText,
      effectiveDate: arg.optionalText,
      isDraft: arg.optionalBoolean,
    },
    trustSchema,
  ),
  delete_trust: command({ id: arg.text }, nothing),
  get_entities: command(byTrust, entityResponseSchema),
  /** Answers the new record's id. */
  create_entity: command({ entityType: arg.text, trustId: arg.text, name: arg.text, data: arg.json }, text),
  update_entity: command({ entityType: arg.text, id: arg.text, trustId: arg.text, data: arg.json }, text),
  delete_entity: command({ entityType: arg.text, id: arg.text, trustId: arg.text }, nothing),
  get_grantor_versions: command({ grantorId: arg.text, entityType: arg.text }, z.array(grantorVersionSchema)),
  create_grantor_version: command({ grantorId: arg.text }, grantorVersionSchema),
  restore_grantor_version: command({ versionId: arg.text }, grantorVersionSchema),
  get_asset_beneficiaries: command({ assetId: arg.text }, texts),
  set_asset_beneficiaries: command({ assetId: arg.text, beneficiaryIds: arg.textList }, nothing),
  get_trust_tax_id: command(byTrust, z.nullable(text)),
  set_trust_tax_id: command({ trustId: arg.text, taxId: arg.text }, nothing),
  clear_trust_tax_id: command(byTrust, nothing),
  get_audit_logs: command({ trustId: arg.optionalText, limit: arg.optionalU32 }, z.array(auditLogEntrySchema)),

  check_lock_status: command({}, flag),
  has_passphrase: command({}, flag),
  set_passphrase: command({ passphrase: arg.text }, text),
  unlock_app: command({ passphrase: arg.text }, unlockResponseSchema),
  needs_key_move: command({}, flag),
  move_data_key: command({ passphrase: arg.text }, unlockResponseSchema),
  lock_app: command({}, nothing),
  init_lock_state: command({}, flag),
  get_lock_state: command({}, lockStateResponseSchema),
  get_app_lock_enabled: command({}, flag),
  set_app_lock_enabled: command({ enabled: arg.boolean }, nothing),
  /** Minutes; null for a reply that is not a number, which the caller replaces by its default. */
  get_inactivity_timeout: command({}, z.catch(z.nullable(z.int()), null)),
  set_inactivity_timeout: command({ minutes: arg.u32 }, nothing),
  change_passphrase: command({ currentPassphrase: arg.text, newPassphrase: arg.text }, text),
  get_recovery_codes: command({}, texts),
  verify_recovery_code: command({ code: arg.text }, flag),
  reset_passphrase_with_recovery: command({ recoveryCode: arg.text, newPassphrase: arg.text }, text),

  get_templates: command({}, z.array(clauseTemplateSchema)),
  import_template_update: command({ jsonContent: arg.text }, text),
  generate_terms_command: command(byTrust, text),
  generate_terms_preview_command: command(byTrust, text),
  generate_transfer_wording: command({ trustId: arg.text, assetType: arg.text }, text),
  update_trust_terms: command({ trustId: arg.text, terms: arg.text }, nothing),
  update_trust_terms_notarized: command({ trustId: arg.text, notarized: arg.boolean }, nothing),
  /** The stored configuration's entries; an empty list when the trust has none yet. */
  get_trust_clause_configs: command(byTrust, member(jsonText(z.object({ clauses: storedConfig })), "clauses")),
  save_trust_clause_configs: command({ trustId: arg.text, clauses: arg.text }, nothing),
  /** The newest working copy's entries, or null when there is none. */
  get_temp_clause_configs: command(
    byTrust,
    member(jsonText(z.object({ clauses: z.nullable(storedConfig) })), "clauses"),
  ),
  save_temp_clause_configs: command({ trustId: arg.text, clauses: arg.text }, nothing),
  check_temp_exists: command(byTrust, flag),
  flush_temp_to_final: command(byTrust, nothing),
  get_terms_versions: command(byTrust, jsonText(z.array(termsVersionSchema))),
  get_version_detail: command({ versionId: arg.text }, jsonText(termsVersionSchema)),
  /** Answers the restored terms text. */
  revert_to_version: command({ trustId: arg.text, versionId: arg.text }, text),

  get_amendments: command(byTrust, jsonText(z.array(amendmentSchema))),
  get_amendment_count: command(byTrust, z.int()),
  get_amendment_detail: command({ amendmentId: arg.text }, jsonText(amendmentDetailSchema)),
  create_amendment: command(
    { trustId: arg.text, name: arg.text, description: arg.optionalText, effectiveDate: arg.optionalText },
    amendmentSchema,
  ),
  update_amendment_status: command({ amendmentId: arg.text, status: arg.text }, nothing),
  delete_amendment: command({ amendmentId: arg.text }, nothing),
  add_amendment_clause: command(
    {
      amendmentId: arg.text,
      clauseId: arg.optionalText,
      action: arg.text,
      originalText: arg.optionalText,
      newText: arg.text,
      isIncludedInTerms: arg.optionalBoolean,
    },
    amendmentClauseSchema,
  ),
  add_amendment_signature: command(
    {
      amendmentId: arg.text,
      signerName: arg.text,
      signerType: arg.text,
      signedDate: arg.text,
      notes: arg.optionalText,
    },
    amendmentSignatureSchema,
  ),
  get_amendment_clauses_for_terms: command(byTrust, jsonText(z.array(amendmentClauseEntrySchema))),
  toggle_amendment_clause_in_terms: command({ clauseId: arg.text, isIncluded: arg.boolean }, nothing),
  promote_amendment_clause_to_global: command({ clauseId: arg.text }, nothing),

  set_export_reveal: command({ reveal: arg.boolean }, nothing),
  export_terms_pdf: command(
    {
      trustId: arg.text,
      outputPath: arg.text,
      includeAssets: arg.optionalBoolean,
      includeDocuments: arg.optionalBoolean,
    },
    pdfExportReply,
  ),
  export_terms_docx: command(
    {
      trustId: arg.text,
      outputPath: arg.text,
      includeAssets: arg.optionalBoolean,
      includeDocuments: arg.optionalBoolean,
    },
    text,
  ),
  /** Answers the terms document itself, a JSON text kept as the text it is. */
  export_terms_json: command(byTrust, text),
  export_terms_json_to_file: command({ trustId: arg.text, outputPath: arg.text }, text),
  generate_certificate: command({ trustId: arg.text, selectedPowers: arg.optionalTextList }, text),
  export_certificate_pdf: command(
    { trustId: arg.text, outputPath: arg.text, selectedPowers: arg.optionalTextList },
    pdfExportReply,
  ),
  export_full_backup: command({ outputPath: arg.text }, text),
  /**
   * A backup written under another key needs `backupPassphrase`; an older one whose values
   * cannot be read is imported only with `acceptUnreadable`.
   */
  import_full_backup: command(
    { backupPath: arg.text, backupPassphrase: arg.optionalText, acceptUnreadable: arg.optionalBoolean },
    importReply,
  ),
  export_unencrypted_backup: command({ outputPath: arg.text }, text),
};

export type CommandName = keyof typeof COMMANDS;
export type CommandArgs<N extends CommandName> = z.input<z.ZodMiniObject<(typeof COMMANDS)[N]["args"]>>;
export type CommandReply<N extends CommandName> = z.output<(typeof COMMANDS)[N]["reply"]>;

/** The first thing that is wrong with a reply, for the failure's text. */
function firstIssue(error: z.core.$ZodError): string {
  const issue = error.issues[0];
  if (!issue) return "it does not have the expected form";
  const what = issue.code === "invalid_type" ? `expected ${issue.expected}` : issue.message;
  return issue.path.length > 0 ? `${issue.path.join(".")}: ${what}` : what;
}

/** The arguments of a call: none need be given to a command that takes none. */
type CallArgs<N extends CommandName> =
  Record<string, never> extends CommandArgs<N> ? [args?: CommandArgs<N>] : [args: CommandArgs<N>];

/** Calls one command and decodes its reply; a reply of another form rejects with a text. */
export async function call<N extends CommandName>(name: N, ...[args]: CallArgs<N>): Promise<CommandReply<N>> {
  const reply = await invokeCommand(name, (args ?? {}) as Record<string, unknown>);
  const decoded = COMMANDS[name].reply.safeParse(reply);
  if (!decoded.success)
    throw `The reply of ${name} could not be read: ${firstIssue(decoded.error)}` satisfies CommandError;
  return decoded.data as CommandReply<N>;
}

// ---- the calls the screens make -----------------------------------------------------------

// What the screens hand over, as the commands read it.
export type TrustUpdate = CommandArgs<"update_trust">;
export type NewAmendment = CommandArgs<"create_amendment">;
export type NewAmendmentClause = CommandArgs<"add_amendment_clause">;
export type NewAmendmentSignature = CommandArgs<"add_amendment_signature">;
export type ImportBackupOptions = Omit<CommandArgs<"import_full_backup">, "backupPath">;

/** The members that hold a value: an option left out is not sent at all. */
function definedOnly(options: ImportBackupOptions): Partial<ImportBackupOptions> {
  return Object.fromEntries(Object.entries(options).filter(([, value]) => value !== undefined));
}

export const commands = {
  // Lock, passphrase and recovery
  getLockState: () => call("get_lock_state"),
  getAppLockEnabled: () => call("get_app_lock_enabled"),
  getInactivityTimeout: () => call("get_inactivity_timeout"),
  setPassphrase: (passphrase: string) => call("set_passphrase", { passphrase }),
  unlockApp: (passphrase: string) => call("unlock_app", { passphrase }),
  needsKeyMove: () => call("needs_key_move"),
  moveDataKey: (passphrase: string) => call("move_data_key", { passphrase }),
  lockApp: () => call("lock_app"),
  changePassphrase: (currentPassphrase: string, newPassphrase: string) =>
    call("change_passphrase", { currentPassphrase, newPassphrase }),
  getRecoveryCodes: () => call("get_recovery_codes"),
  verifyRecoveryCode: (code: string) => call("verify_recovery_code", { code }),
  resetPassphraseWithRecovery: (recoveryCode: string, newPassphrase: string) =>
    call("reset_passphrase_with_recovery", { recoveryCode, newPassphrase }),
  setAppLockEnabled: (enabled: boolean) => call("set_app_lock_enabled", { enabled }),
  setInactivityTimeout: (minutes: number) => call("set_inactivity_timeout", { minutes }),

  // Trusts
  getTrusts: () => call("get_trusts"),
  /** An unknown id is a failure, never a null reply. */
  getTrust: (id: string) => call("get_trust", { id }),
  createTrust: (name: string, trustType: string, state: string | null, effectiveDate: string | null) =>
    call("create_trust", { name, trustType, state, effectiveDate }),
  /** Keys left out are sent as they are given: the native half leaves absent or null ones in place. */
  updateTrust: ({ id, ...changes }: TrustUpdate) => call("update_trust", { id, ...changes }),
  deleteTrust: (id: string) => call("delete_trust", { id }),
  getTrustTaxId: (trustId: string) => call("get_trust_tax_id", { trustId }),
  setTrustTaxId: (trustId: string, taxId: string) => call("set_trust_tax_id", { trustId, taxId }),
  clearTrustTaxId: (trustId: string) => call("clear_trust_tax_id", { trustId }),

  // Records of a trust
  getEntities: (trustId: string) => call("get_entities", { trustId }),
  /** Answers the new record's id. */
  createEntity: (entityType: EntityType, trustId: string, name: string, data: EntityData) =>
    call("create_entity", { entityType, trustId, name, data }),
  updateEntity: (entityType: EntityType, id: string, trustId: string, data: EntityData) =>
    call("update_entity", { entityType, id, trustId, data }),
  deleteEntity: (entityType: EntityType, id: string, trustId: string) =>
    call("delete_entity", { entityType, id, trustId }),
  getGrantorVersions: (grantorId: string) =>
    call("get_grantor_versions", { grantorId, entityType: "grantor" satisfies EntityType }),
  restoreGrantorVersion: (versionId: string) => call("restore_grantor_version", { versionId }),
  getAssetBeneficiaries: (assetId: string) => call("get_asset_beneficiaries", { assetId }),
  /** Replaces every link of the asset; an empty list removes them all. */
  setAssetBeneficiaries: (assetId: string, beneficiaryIds: string[]) =>
    call("set_asset_beneficiaries", { assetId, beneficiaryIds }),
  generateTransferWording: (trustId: string, assetType: string) =>
    call("generate_transfer_wording", { trustId, assetType }),

  // Terms and clause configuration
  generateTerms: (trustId: string) => call("generate_terms_command", { trustId }),
  generateTermsPreview: (trustId: string) => call("generate_terms_preview_command", { trustId }),
  updateTrustTerms: (trustId: string, terms: string) => call("update_trust_terms", { trustId, terms }),
  updateTrustTermsNotarized: (trustId: string, notarized: boolean) =>
    call("update_trust_terms_notarized", { trustId, notarized }),
  getTemplates: () => call("get_templates"),
  getTrustClauseConfigs: (trustId: string) => call("get_trust_clause_configs", { trustId }),
  /** `clauses` is the configuration document as JSON text. */
  saveTrustClauseConfigs: (trustId: string, clauses: string) => call("save_trust_clause_configs", { trustId, clauses }),
  getAmendmentClausesForTerms: (trustId: string) => call("get_amendment_clauses_for_terms", { trustId }),
  toggleAmendmentClauseInTerms: (clauseId: string, isIncluded: boolean) =>
    call("toggle_amendment_clause_in_terms", { clauseId, isIncluded }),
  importTemplateUpdate: (jsonContent: string) => call("import_template_update", { jsonContent }),

  // Amendments
  getAmendments: (trustId: string) => call("get_amendments", { trustId }),
  getAmendmentCount: (trustId: string) => call("get_amendment_count", { trustId }),
  getAmendmentDetail: (amendmentId: string) => call("get_amendment_detail", { amendmentId }),
  createAmendment: (amendment: NewAmendment) => call("create_amendment", { ...amendment }),
  deleteAmendment: (amendmentId: string) => call("delete_amendment", { amendmentId }),
  updateAmendmentStatus: (amendmentId: string, status: string) =>
    call("update_amendment_status", { amendmentId, status }),
  addAmendmentClause: (clause: NewAmendmentClause) => call("add_amendment_clause", { ...clause }),
  promoteAmendmentClauseToGlobal: (clauseId: string) => call("promote_amendment_clause_to_global", { clauseId }),
  addAmendmentSignature: (signature: NewAmendmentSignature) => call("add_amendment_signature", { ...signature }),

  // Documents and backups
  setExportReveal: (reveal: boolean) => call("set_export_reveal", { reveal }),
  exportTermsPdf: (trustId: string, outputPath: string, includeAssets: boolean, includeDocuments: boolean) =>
    call("export_terms_pdf", { trustId, outputPath, includeAssets, includeDocuments }),
  exportTermsDocx: (trustId: string, outputPath: string, includeAssets: boolean, includeDocuments: boolean) =>
    call("export_terms_docx", { trustId, outputPath, includeAssets, includeDocuments }),
  exportTermsJsonToFile: (trustId: string, outputPath: string) =>
    call("export_terms_json_to_file", { trustId, outputPath }),
  exportCertificatePdf: (trustId: string, outputPath: string, selectedPowers: string[]) =>
    call("export_certificate_pdf", { trustId, outputPath, selectedPowers }),
  exportFullBackup: (outputPath: string) => call("export_full_backup", { outputPath }),
  importFullBackup: (backupPath: string, options: ImportBackupOptions = {}) =>
    call("import_full_backup", { backupPath, ...definedOnly(options) }),
  exportUnencryptedBackup: (outputPath: string) => call("export_unencrypted_backup", { outputPath }),
  getAuditLogs: (trustId: string | null, limit: number) => call("get_audit_logs", { trustId, limit }),
};
