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

export type EntityRecord =
  Beneficiary | Trustee | Grantor | Representative | TrustProtector | Asset | TrustDocument | MeetingMinute;
