// Stored records of one trust as get_entities returns them (every member present).
import {
  emptyRecordLists,
  type Asset,
  type Beneficiary,
  type EntityResponse,
  type Grantor,
  type MeetingMinute,
  type Representative,
  type Trustee,
  type TrustDocument,
  type TrustProtector,
} from "../../src/core/types";
import { trust } from "./trustListFixtures";

const stamped = (id: string) => ({
  id,
  trust_id: "t1",
  created_at: "2026-01-01T12:00:00.000000+00:00",
  updated_at: "2026-01-01T12:00:00.000000+00:00",
});

const contact = {
  email: "ann@example.com",
  phone: "(555) 123-4567",
  address: "12 Elm Street",
  city: "Austin",
  state: "TX",
  zip: "78701",
};

export function beneficiary(id: string, name: string, changes: Partial<Beneficiary> = {}): Beneficiary {
  return {
    ...stamped(id),
    ...contact,
    name,
    relationship: "Child",
    date_of_birth: null,
    percentage: 50,
    is_primary: true,
    conditions: null,
    ...changes,
  };
}

export function trustee(id: string, name: string, changes: Partial<Trustee> = {}): Trustee {
  return {
    ...stamped(id),
    ...contact,
    name,
    role: "primary",
    date_of_birth: null,
    powers: null,
    compensation: null,
    successor_for: null,
    ...changes,
  };
}

export function grantor(id: string, name: string, changes: Partial<Grantor> = {}): Grantor {
  return { ...stamped(id), ...contact, name, conditions: null, ...changes };
}

export function representative(id: string, name: string, changes: Partial<Representative> = {}): Representative {
  return { ...stamped(id), ...contact, name, role: null, authority: "Sign documents", ...changes };
}

export function protector(id: string, name: string, changes: Partial<TrustProtector> = {}): TrustProtector {
  return { ...stamped(id), ...contact, name, role: null, contact: null, powers: "Veto", conditions: null, ...changes };
}

export function asset(id: string, name: string, changes: Partial<Asset> = {}): Asset {
  return {
    ...stamped(id),
    name,
    asset_type: "real_estate",
    description: null,
    value: null,
    account_number: null,
    institution: null,
    location: null,
    allocated_to: null,
    notes: null,
    address: null,
    city: null,
    state: null,
    zip: null,
    ...changes,
  };
}

export function document(id: string, name: string, changes: Partial<TrustDocument> = {}): TrustDocument {
  return {
    ...stamped(id),
    name,
    doc_type: "uploaded",
    file_path: `/home/ann/${name}`,
    file_hash: null,
    is_notarized: false,
    notarization_date: null,
    notarization_doc: null,
    ...changes,
  };
}

export function meeting(id: string, name: string | null, changes: Partial<MeetingMinute> = {}): MeetingMinute {
  return {
    ...stamped(id),
    name,
    meeting_date: "2026-03-01T00:00:00.000Z",
    meeting_time: null,
    meeting_type: null,
    location: null,
    attendees: null,
    agenda: null,
    discussion: null,
    decisions: null,
    votes_for: null,
    votes_against: null,
    votes_abstain: null,
    action_items: null,
    next_meeting_date: null,
    conducted_by: null,
    notes: null,
    ...changes,
  };
}

export function entities(changes: Partial<EntityResponse> = {}): EntityResponse {
  return {
    trust: trust("t1", "Smith Family Trust"),
    ...emptyRecordLists(),
    ...changes,
  };
}
