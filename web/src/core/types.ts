// Record shapes as the native half writes them (every member present; absent values are null).

export interface Trust {
  id: string;
  name: string;
  type: string;
  state: string | null;
  created_at: string;
  updated_at: string;
  established_date: string | null;
  effective_date: string | null;
  terms: string | null;
  is_draft: boolean;
  is_encrypted: boolean;
  trust_settings: string | null;
  terms_notarized: boolean | null;
}

interface Stamped {
  id: string;
  trust_id: string;
  created_at: string | null;
  updated_at: string | null;
}

interface Contact {
  address: string | null;
  city: string | null;
  state: string | null;
  zip: string | null;
  email: string | null;
  phone: string | null;
}

export interface Grantor extends Stamped, Contact {
  name: string;
  conditions: string | null;
}

export interface Trustee extends Stamped, Contact {
  name: string;
  role: string | null;
  date_of_birth: string | null;
  powers: string | null;
  compensation: string | null;
  successor_for: string | null;
}

export interface Beneficiary extends Stamped, Contact {
  name: string;
  relationship: string | null;
  date_of_birth: string | null;
  percentage: number | null;
  is_primary: boolean | null;
  conditions: string | null;
}

export interface Representative extends Stamped, Contact {
  name: string;
  role: string | null;
  authority: string | null;
}

export interface TrustProtector extends Stamped, Contact {
  name: string | null;
  role: string | null;
  contact: string | null;
  powers: string | null;
  conditions: string | null;
}

export interface Asset extends Stamped {
  name: string;
  asset_type: string | null;
  description: string | null;
  /** Whole cents. */
  value: number | null;
  account_number: string | null;
  institution: string | null;
  location: string | null;
  allocated_to: string | null;
  notes: string | null;
  address: string | null;
  city: string | null;
  state: string | null;
  zip: string | null;
}

export interface TrustDocument extends Stamped {
  name: string;
  doc_type: string | null;
  file_path: string | null;
  file_hash: string | null;
  is_notarized: boolean | null;
  notarization_date: string | null;
  notarization_doc: string | null;
}

export interface MeetingMinute extends Stamped {
  name: string | null;
  meeting_date: string;
  meeting_time: string | null;
  meeting_type: string | null;
  location: string | null;
  attendees: string | null;
  agenda: string | null;
  discussion: string | null;
  decisions: string | null;
  votes_for: number | null;
  votes_against: number | null;
  votes_abstain: number | null;
  action_items: string | null;
  next_meeting_date: string | null;
  conducted_by: string | null;
  notes: string | null;
}

export interface EntityResponse {
  trust: Trust;
  beneficiaries: Beneficiary[];
  trustees: Trustee[];
  grantors: Grantor[];
  representatives: Representative[];
  trust_protectors: TrustProtector[];
  assets: Asset[];
  documents: TrustDocument[];
  meeting_minutes: MeetingMinute[];
}

export interface GrantorVersion extends Contact {
  id: string;
  grantor_id: string;
  version: number;
  name: string | null;
  conditions: string | null;
  created_at: string;
}

export interface AuditLogEntry {
  id: string;
  trust_id: string;
  action: string;
  entity_type: string;
  entity_id: string;
  details: string;
  timestamp: string;
}

export interface LockStateResponse {
  has_passphrase: boolean;
  is_locked: boolean;
  lockout_until: number | null;
}

export interface UnlockResponse {
  success: boolean;
  failed_attempts: number;
  lockout_seconds: number;
}
