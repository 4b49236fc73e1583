// The eight kinds of a trust's records, by the list key of get_entities.
import type {
  Asset,
  Beneficiary,
  Grantor,
  MeetingMinute,
  Representative,
  Trustee,
  TrustDocument,
  TrustProtector,
} from "../core/types";

export type EntityTab =
  | "beneficiaries"
  | "trustees"
  | "grantors"
  | "representatives"
  | "trust_protectors"
  | "assets"
  | "documents"
  | "meeting_minutes";

export const ENTITY_TYPE_OF_TAB: Record<EntityTab, string> = {
  beneficiaries: "beneficiary",
  trustees: "trustee",
  grantors: "grantor",
  representatives: "representative",
  trust_protectors: "trust_protector",
  assets: "asset",
  documents: "document",
  meeting_minutes: "meeting_minute",
};

export type EntityRecord =
  | Beneficiary
  | Trustee
  | Grantor
  | Representative
  | TrustProtector
  | Asset
  | TrustDocument
  | MeetingMinute;

export const PERSON_TABS: readonly EntityTab[] = [
  "beneficiaries",
  "trustees",
  "grantors",
  "representatives",
  "trust_protectors",
];

export function isPersonTab(tab: EntityTab): boolean {
  return PERSON_TABS.includes(tab);
}
