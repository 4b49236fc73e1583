// Record shapes as the native half writes them: every member present, absent values null,
// members in the order of the native column tables (a test holds them to those tables). The
// command layer decodes each reply with these schemas, so a screen gets the record typed.
import * as z from "zod/mini";
import { flag, integer, optFlag, optInteger, optNumber, optText, text } from "./columnKinds";

// Runs of columns several kinds share, in their order there.
const postal = { address: optText, city: optText, state: optText, zip: optText };
const contact = { ...postal, email: optText, phone: optText };
const reachable = { phone: optText, email: optText, ...postal };
const stamps = { created_at: optText, updated_at: optText };

export const trustSchema = z.object({
  id: text,
  name: text,
  type: text,
  state: optText,
  created_at: text,
  updated_at: text,
  established_date: optText,
  effective_date: optText,
  terms: optText,
  is_draft: flag,
  is_encrypted: flag,
  trust_settings: optText,
  terms_notarized: optFlag,
});

export const beneficiarySchema = z.object({
  id: text,
  trust_id: text,
  name: text,
  relationship: optText,
  date_of_birth: optText,
  ...contact,
  percentage: optNumber,
  is_primary: optFlag,
  conditions: optText,
  ...stamps,
});

export const trusteeSchema = z.object({
  id: text,
  trust_id: text,
  name: text,
  role: optText,
  date_of_birth: optText,
  ...contact,
  powers: optText,
  compensation: optText,
  successor_for: optText,
  ...stamps,
});

export const grantorSchema = z.object({
  id: text,
  trust_id: text,
  name: text,
  ...contact,
  conditions: optText,
  ...stamps,
});

export const grantorVersionSchema = z.object({
  id: text,
  grantor_id: text,
  version: integer,
  name: optText,
  ...contact,
  conditions: optText,
  created_at: text,
});

export const representativeSchema = z.object({
  id: text,
  trust_id: text,
  name: text,
  role: optText,
  ...reachable,
  authority: optText,
  ...stamps,
});

export const trustProtectorSchema = z.object({
  id: text,
  trust_id: text,
  name: optText,
  role: optText,
  ...reachable,
  contact: optText,
  powers: optText,
  conditions: optText,
  ...stamps,
});

export const assetSchema = z.object({
  id: text,
  trust_id: text,
  name: text,
  asset_type: optText,
  description: optText,
  /** Whole cents. */
  value: optNumber,
  account_number: optText,
  institution: optText,
  location: optText,
  allocated_to: optText,
  notes: optText,
  ...postal,
  ...stamps,
});

export const trustDocumentSchema = z.object({
  id: text,
  trust_id: text,
  name: text,
  doc_type: optText,
  file_path: optText,
  file_hash: optText,
  is_notarized: optFlag,
  notarization_date: optText,
  notarization_doc: optText,
  ...stamps,
});

export const meetingMinuteSchema = z.object({
  id: text,
  trust_id: text,
  name: optText,
  meeting_date: text,
  meeting_time: optText,
  meeting_type: optText,
  location: optText,
  attendees: optText,
  agenda: optText,
  discussion: optText,
  decisions: optText,
  votes_for: optInteger,
  votes_against: optInteger,
  votes_abstain: optInteger,
  action_items: optText,
  next_meeting_date: optText,
  conducted_by: optText,
  notes: optText,
  ...stamps,
});

/**
 * Every kind of a trust's records, in the native tables' order: the key of its list in the
 * entity response (its table's name), the entity_type the record commands select its table by,
 * and its record. The command layer's entity types, the entity response and every list of kinds
 * on the page are drawn from here.
 */
export const RECORD_KINDS = {
  beneficiaries: { entityType: "beneficiary", record: beneficiarySchema },
  trustees: { entityType: "trustee", record: trusteeSchema },
  grantors: { entityType: "grantor", record: grantorSchema },
  representatives: { entityType: "representative", record: representativeSchema },
  trust_protectors: { entityType: "trust_protector", record: trustProtectorSchema },
  assets: { entityType: "asset", record: assetSchema },
  documents: { entityType: "document", record: trustDocumentSchema },
  meeting_minutes: { entityType: "meeting_minute", record: meetingMinuteSchema },
} as const;

/** A kind of record by the key of its list. */
export type RecordListKey = keyof typeof RECORD_KINDS;

type RecordListsShape = { [K in RecordListKey]: z.ZodMiniArray<(typeof RECORD_KINDS)[K]["record"]> };

function recordListsShape(): RecordListsShape {
  const entries = Object.entries(RECORD_KINDS).map(([key, kind]) => [key, z.array(kind.record)]);
  return Object.fromEntries(entries) as RecordListsShape;
}

/** One trust with the lists of its kinds of record, each list named as its table. */
export const entityResponseSchema = z.object({ trust: trustSchema, ...recordListsShape() });

export const auditLogEntrySchema = z.object({
  id: text,
  trust_id: text,
  action: text,
  entity_type: text,
  entity_id: text,
  details: text,
  timestamp: text,
});

export const lockStateResponseSchema = z.object({
  has_passphrase: flag,
  is_locked: flag,
  /** Unix seconds. */
  lockout_until: optInteger,
});

export const unlockResponseSchema = z.object({
  success: flag,
  failed_attempts: integer,
  /** Seconds left of a running lock-out; null when none runs. */
  lockout_seconds: optInteger,
});

export type Trust = z.infer<typeof trustSchema>;
export type Beneficiary = z.infer<typeof beneficiarySchema>;
export type Trustee = z.infer<typeof trusteeSchema>;
export type Grantor = z.infer<typeof grantorSchema>;
export type GrantorVersion = z.infer<typeof grantorVersionSchema>;
export type Representative = z.infer<typeof representativeSchema>;
export type TrustProtector = z.infer<typeof trustProtectorSchema>;
export type Asset = z.infer<typeof assetSchema>;
export type TrustDocument = z.infer<typeof trustDocumentSchema>;
export type MeetingMinute = z.infer<typeof meetingMinuteSchema>;
export type EntityResponse = z.infer<typeof entityResponseSchema>;
/** The lists of a trust's records, one per kind. */
export type RecordLists = Omit<EntityResponse, "trust">;
export type AuditLogEntry = z.infer<typeof auditLogEntrySchema>;
export type LockStateResponse = z.infer<typeof lockStateResponseSchema>;
export type UnlockResponse = z.infer<typeof unlockResponseSchema>;

/** Every kind's list, empty: what the page shows before a trust's records are read. */
export function emptyRecordLists(): RecordLists {
  return Object.fromEntries(Object.keys(RECORD_KINDS).map((key) => [key, []])) as unknown as RecordLists;
}
