// Every native command the page sends, declared once: its name, its argument keys and the
// type of its reply. Screens and stores call these functions, never the command road itself,
// so a renamed command or argument key is a change in this one file.
//
// Failures: every function rejects with a `CommandError`, the native half's error text as it
// was sent. Screens show it with String(), unchanged.
import { invokeCommand } from "./invokeCommand";
import type { Amendment } from "./amendmentTypes";
import type { AuditLogEntry, EntityResponse, GrantorVersion, LockStateResponse, Trust, UnlockResponse } from "./types";

/** What a failed command rejects with: the native error text, unchanged. */
export type CommandError = string;

/** The record kinds the entity commands select their table by. */
export type EntityType = string;

/** A record's fields by their stored (snake_case) keys. */
export type EntityData = Record<string, unknown>;

export interface TrustUpdate {
  id: string;
  name?: string | null;
  trustType?: string | null;
  state?: string | null;
  effectiveDate?: string | null;
  isDraft?: boolean | null;
}

export interface NewAmendment {
  trustId: string;
  name: string;
  description: string | null;
  effectiveDate: string | null;
}

export interface NewAmendmentClause {
  amendmentId: string;
  clauseId: string;
  action: string;
  originalText: string | null;
  newText: string;
  isIncludedInTerms: boolean;
}

export interface NewAmendmentSignature {
  amendmentId: string;
  signerName: string;
  signerType: string;
  signedDate: string;
  notes: string | null;
}

export interface ImportBackupOptions {
  backupPassphrase?: string;
  acceptUnreadable?: boolean;
}

/** The members that hold a value: an option left out is not sent at all. */
function definedOnly(options: ImportBackupOptions): Partial<ImportBackupOptions> {
  return Object.fromEntries(Object.entries(options).filter(([, value]) => value !== undefined));
}

export const commands = {
  // Lock, passphrase and recovery
  getLockState: () => invokeCommand<LockStateResponse>("get_lock_state"),
  getAppLockEnabled: () => invokeCommand<boolean>("get_app_lock_enabled"),
  /** Minutes; older stores may answer something else, which the caller replaces. */
  getInactivityTimeout: () => invokeCommand<unknown>("get_inactivity_timeout"),
  setPassphrase: (passphrase: string) => invokeCommand<unknown>("set_passphrase", { passphrase }),
  unlockApp: (passphrase: string) => invokeCommand<UnlockResponse>("unlock_app", { passphrase }),
  lockApp: () => invokeCommand<unknown>("lock_app"),
  changePassphrase: (currentPassphrase: string, newPassphrase: string) =>
    invokeCommand<unknown>("change_passphrase", { currentPassphrase, newPassphrase }),
  getRecoveryCodes: () => invokeCommand<string[]>("get_recovery_codes"),
  verifyRecoveryCode: (code: string) => invokeCommand<boolean>("verify_recovery_code", { code }),
  resetPassphraseWithRecovery: (recoveryCode: string, newPassphrase: string) =>
    invokeCommand<unknown>("reset_passphrase_with_recovery", { recoveryCode, newPassphrase }),
  setAppLockEnabled: (enabled: boolean) => invokeCommand<unknown>("set_app_lock_enabled", { enabled }),
  setInactivityTimeout: (minutes: number) => invokeCommand<unknown>("set_inactivity_timeout", { minutes }),

  // Trusts
  getTrusts: () => invokeCommand<Trust[]>("get_trusts"),
  /** An unknown id is a failure, never a null reply. */
  getTrust: (id: string) => invokeCommand<Trust>("get_trust", { id }),
  createTrust: (name: string, trustType: string, state: string | null, effectiveDate: string | null) =>
    invokeCommand<Trust>("create_trust", { name, trustType, state, effectiveDate }),
  /** Keys left out are sent as they are given: the native half leaves absent or null ones in place. */
  updateTrust: ({ id, ...changes }: TrustUpdate) => invokeCommand<Trust>("update_trust", { id, ...changes }),
  deleteTrust: (id: string) => invokeCommand<unknown>("delete_trust", { id }),
  getTrustTaxId: (trustId: string) => invokeCommand<string | null>("get_trust_tax_id", { trustId }),
  setTrustTaxId: (trustId: string, taxId: string) => invokeCommand<unknown>("set_trust_tax_id", { trustId, taxId }),
  clearTrustTaxId: (trustId: string) => invokeCommand<unknown>("clear_trust_tax_id", { trustId }),

  // Records of a trust
  getEntities: (trustId: string) => invokeCommand<EntityResponse>("get_entities", { trustId }),
  /** Answers the new record's id. */
  createEntity: (entityType: EntityType, trustId: string, name: string, data: EntityData) =>
    invokeCommand<string>("create_entity", { entityType, trustId, name, data }),
  updateEntity: (entityType: EntityType, id: string, trustId: string, data: EntityData) =>
    invokeCommand<void>("update_entity", { entityType, id, trustId, data }),
  deleteEntity: (entityType: EntityType, id: string, trustId: string) =>
    invokeCommand<void>("delete_entity", { entityType, id, trustId }),
  getGrantorVersions: (grantorId: string) =>
    invokeCommand<GrantorVersion[]>("get_grantor_versions", { grantorId, entityType: "grantor" }),
  restoreGrantorVersion: (versionId: string) => invokeCommand<unknown>("restore_grantor_version", { versionId }),
  getAssetBeneficiaries: (assetId: string) => invokeCommand<string[]>("get_asset_beneficiaries", { assetId }),
  /** Replaces every link of the asset; an empty list removes them all. */
  setAssetBeneficiaries: (assetId: string, beneficiaryIds: string[]) =>
    invokeCommand<unknown>("set_asset_beneficiaries", { assetId, beneficiaryIds }),
  generateTransferWording: (trustId: string, assetType: string) =>
    invokeCommand<string>("generate_transfer_wording", { trustId, assetType }),

  // Terms and clause configuration
  generateTerms: (trustId: string) => invokeCommand<string>("generate_terms_command", { trustId }),
  generateTermsPreview: (trustId: string) => invokeCommand<string>("generate_terms_preview_command", { trustId }),
  updateTrustTerms: (trustId: string, terms: string) => invokeCommand<unknown>("update_trust_terms", { trustId, terms }),
  updateTrustTermsNotarized: (trustId: string, notarized: boolean) =>
    invokeCommand<unknown>("update_trust_terms_notarized", { trustId, notarized }),
  /** Read by the caller's own parser: the reply's shape is checked there. */
  getTemplates: () => invokeCommand<unknown>("get_templates"),
  getTrustClauseConfigs: (trustId: string) => invokeCommand<unknown>("get_trust_clause_configs", { trustId }),
  saveTrustClauseConfigs: (trustId: string, clauses: unknown) =>
    invokeCommand<unknown>("save_trust_clause_configs", { trustId, clauses }),
  getAmendmentClausesForTerms: (trustId: string) =>
    invokeCommand<unknown>("get_amendment_clauses_for_terms", { trustId }),
  toggleAmendmentClauseInTerms: (clauseId: string, isIncluded: boolean) =>
    invokeCommand<unknown>("toggle_amendment_clause_in_terms", { clauseId, isIncluded }),
  importTemplateUpdate: (jsonContent: string) => invokeCommand<string>("import_template_update", { jsonContent }),

  // Amendments (lists and details come as JSON text, parsed by the amendment types)
  getAmendments: (trustId: string) => invokeCommand<string>("get_amendments", { trustId }),
  getAmendmentCount: (trustId: string) => invokeCommand<number>("get_amendment_count", { trustId }),
  getAmendmentDetail: (amendmentId: string) => invokeCommand<string>("get_amendment_detail", { amendmentId }),
  createAmendment: (amendment: NewAmendment) => invokeCommand<Amendment>("create_amendment", { ...amendment }),
  deleteAmendment: (amendmentId: string) => invokeCommand<unknown>("delete_amendment", { amendmentId }),
  updateAmendmentStatus: (amendmentId: string, status: string) =>
    invokeCommand<unknown>("update_amendment_status", { amendmentId, status }),
  addAmendmentClause: (clause: NewAmendmentClause) => invokeCommand<unknown>("add_amendment_clause", { ...clause }),
  promoteAmendmentClauseToGlobal: (clauseId: string) =>
    invokeCommand<unknown>("promote_amendment_clause_to_global", { clauseId }),
  addAmendmentSignature: (signature: NewAmendmentSignature) =>
    invokeCommand<unknown>("add_amendment_signature", { ...signature }),

  // Documents and backups
  setExportReveal: (reveal: boolean) => invokeCommand<unknown>("set_export_reveal", { reveal }),
  exportTermsPdf: (trustId: string, outputPath: string, includeAssets: boolean, includeDocuments: boolean) =>
    invokeCommand<unknown>("export_terms_pdf", { trustId, outputPath, includeAssets, includeDocuments }),
  exportTermsDocx: (trustId: string, outputPath: string, includeAssets: boolean, includeDocuments: boolean) =>
    invokeCommand<unknown>("export_terms_docx", { trustId, outputPath, includeAssets, includeDocuments }),
  exportTermsJsonToFile: (trustId: string, outputPath: string) =>
    invokeCommand<unknown>("export_terms_json_to_file", { trustId, outputPath }),
  exportCertificatePdf: (trustId: string, outputPath: string, selectedPowers: unknown) =>
    invokeCommand<unknown>("export_certificate_pdf", { trustId, outputPath, selectedPowers }),
  exportFullBackup: (outputPath: string) => invokeCommand<unknown>("export_full_backup", { outputPath }),
  /**
   * The reply's counts are read by the caller, which tolerates older shapes. A backup written
   * under another key needs `backupPassphrase`; an older one whose values cannot be read is
   * imported only with `acceptUnreadable`.
   */
  importFullBackup: (backupPath: string, options: ImportBackupOptions = {}) =>
    invokeCommand<unknown>("import_full_backup", { backupPath, ...definedOnly(options) }),
  exportUnencryptedBackup: (outputPath: string) =>
    invokeCommand<string>("export_unencrypted_backup", { outputPath }),
  getAuditLogs: (trustId: string | null, limit: number) =>
    invokeCommand<AuditLogEntry[]>("get_audit_logs", { trustId, limit }),
};
