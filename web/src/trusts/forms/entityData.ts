// Form values of the entity form, the values its schema checks, and the exact `data` objects
// that create_entity and update_entity receive for each kind of record.
import type { Asset, MeetingMinute, TrustDocument } from "../../core/types";
import { numberMessage, readNumberText } from "../../shared/numberText";
import type { EntityRecord, EntityTab } from "../entityTabs";

export const ASSET_TYPES: readonly { value: string; label: string }[] = [
  { value: "real_estate", label: "Real Estate" },
  { value: "bank_account", label: "Bank Account" },
  { value: "investment", label: "Investment" },
  { value: "vehicle", label: "Vehicle" },
  { value: "personal_property", label: "Personal Property" },
  { value: "business_interest", label: "Business Interest" },
  { value: "insurance", label: "Insurance" },
  { value: "custom", label: "Custom / Other" },
];

const FIXED_ASSET_TYPES = ASSET_TYPES.filter((t) => t.value !== "custom").map((t) => t.value);

/** Asset types whose form asks for an institution and an account number. */
export const ACCOUNT_ASSET_TYPES: readonly string[] = ["bank_account", "investment", "insurance"];

export interface FormValues {
  name: string;
  meetingDate: string;
  meetingName: string;
  email: string;
  phone: string;
  address: string;
  city: string;
  state: string;
  zip: string;
  relationship: string;
  /** Number fields keep the text of their input; an empty entry reads as 0. */
  percentage: string;
  isPrimary: boolean;
  conditions: string;
  role: string;
  compensation: string;
  successorFor: string;
  authority: string;
  powers: string;
  assetType: string;
  customAssetType: string;
  value: string;
  institution: string;
  accountNumber: string;
  linkedBeneficiaries: string[];
  transferWording: string;
  wordingDate: string;
  description: string;
  meetingTime: string;
  meetingType: string;
  location: string;
  attendees: string;
  agenda: string;
  discussion: string;
  decisions: string;
  actionItems: string;
  nextMeetingDate: string;
  conductedBy: string;
  notes: string;
  votesFor: string;
  votesAgainst: string;
  votesAbstain: string;
  notarized: boolean;
  /** The absolute path chosen in the document form's file dialog, if any. */
  filePath: string | null;
}

export function initialValues(today: string): FormValues {
  return {
    name: "",
    meetingDate: "",
    meetingName: "",
    email: "",
    phone: "",
    address: "",
    city: "",
    state: "",
    zip: "",
    relationship: "",
    percentage: "0",
    isPrimary: true,
    conditions: "",
    role: "primary",
    compensation: "",
    successorFor: "",
    authority: "",
    powers: "",
    assetType: "real_estate",
    customAssetType: "",
    value: "0",
    institution: "",
    accountNumber: "",
    linkedBeneficiaries: [],
    transferWording: "",
    wordingDate: today,
    description: "",
    meetingTime: "",
    meetingType: "",
    location: "",
    attendees: "",
    agenda: "",
    discussion: "",
    decisions: "",
    actionItems: "",
    nextMeetingDate: "",
    conductedBy: "",
    notes: "",
    votesFor: "0",
    votesAgainst: "0",
    votesAbstain: "0",
    notarized: false,
    filePath: null,
  };
}

/**
 * The number in a number field's text; an empty entry is 0. Only for texts that passed
 * `numberErrors`: one that states no number never reaches the data sent.
 */
export function readNumber(text: string): number {
  return readNumberText(text) ?? 0;
}

/** The number fields of each kind of record, by the name their messages go under. */
const NUMBER_FIELDS: Partial<Record<EntityTab, readonly [keyof FormValues, string][]>> = {
  beneficiaries: [["percentage", "percentage"]],
  assets: [["value", "value"]],
  meeting_minutes: [
    ["votesFor", "votes_for"],
    ["votesAgainst", "votes_against"],
    ["votesAbstain", "votes_abstain"],
  ],
};

/** "Enter a number" under each number field whose text states no number. */
export function numberErrors(tab: EntityTab, v: FormValues): Record<string, string> {
  const errors: Record<string, string> = {};
  for (const [key, name] of NUMBER_FIELDS[tab] ?? []) {
    const message = numberMessage(v[key] as string);
    if (message) errors[name] = message;
  }
  return errors;
}

function textOrNull(text: string): string | null {
  return text === "" ? null : text;
}

function absentIfEmpty(text: string): string | undefined {
  return text === "" ? undefined : text;
}

function absentIfZero(text: string): number | undefined {
  const n = readNumber(text);
  return n === 0 ? undefined : n;
}

function nullIfZero(text: string): number | null {
  const n = readNumber(text);
  return n === 0 ? null : n;
}

/** Dollars to whole cents: 19.99 × 100 is not exactly 1999 in floating point. */
export function dollarsToCents(text: string): number {
  return Math.round(readNumber(text) * 100);
}

const WORDING_SEPARATOR = "\n\n---\n\n";

/** The asset description as stored: wording and description joined by a "---" line. */
export function joinAssetDescription(wording: string, description: string): string | null {
  if (wording && description) return `${wording}${WORDING_SEPARATOR}${description}`;
  return wording || description || null;
}

/**
 * The wording and the description of a stored asset description. Only the separator the
 * form writes divides them, and only with text on both sides, so that a "---" the user typed
 * stays where it is and Update without a change stores the same text again.
 */
export function splitAssetDescription(
  text: string,
): { wording: string; description: string; wordingDate: string | null } {
  const at = text.indexOf(WORDING_SEPARATOR);
  if (at <= 0 || at + WORDING_SEPARATOR.length >= text.length) return { wording: "", description: text, wordingDate: null };
  const wording = text.slice(0, at);
  const description = text.slice(at + WORDING_SEPARATOR.length);
  const date = /\d{4}-\d{2}-\d{2}/.exec(wording);
  return { wording, description, wordingDate: date ? date[0] : null };
}

/** The chosen calendar day at 00:00 UTC; the current time when no day is chosen. */
export function meetingDateStamp(date: string, now: Date = new Date()): string {
  if (/^\d{4}-\d{2}-\d{2}$/.test(date)) return `${date}T00:00:00.000Z`;
  return now.toISOString();
}

/** The UTC calendar day of a stored time stamp, or "" when there is none. */
export function utcDayOf(stamp: string | null | undefined): string {
  if (!stamp) return "";
  const parsed = new Date(stamp);
  if (!Number.isNaN(parsed.getTime())) return parsed.toISOString().slice(0, 10);
  const day = /^\d{4}-\d{2}-\d{2}/.exec(stamp);
  return day ? day[0] : "";
}

/** The asset type sent: the drop-down value, or for custom the custom text ("custom" when empty). */
export function assetTypeSent(values: FormValues): string {
  if (values.assetType !== "custom") return values.assetType;
  return values.customAssetType === "" ? "custom" : values.customAssetType;
}

// ---- the values the schemas check ----

function personCheckValues(tab: EntityTab, v: FormValues): Record<string, unknown> {
  const base: Record<string, unknown> = {
    name: v.name,
    email: absentIfEmpty(v.email),
    phone: absentIfEmpty(v.phone),
    address: absentIfEmpty(v.address),
    city: absentIfEmpty(v.city),
    state: absentIfEmpty(v.state),
    zip: absentIfEmpty(v.zip),
  };
  switch (tab) {
    case "beneficiaries":
      return {
        ...base,
        relationship: absentIfEmpty(v.relationship),
        percentage: absentIfZero(v.percentage),
        is_primary: v.isPrimary,
        conditions: absentIfEmpty(v.conditions),
      };
    case "trustees":
      return {
        ...base,
        role: v.role,
        compensation: absentIfEmpty(v.compensation),
        successor_for: absentIfEmpty(v.successorFor),
      };
    case "representatives":
      return { ...base, authority: absentIfEmpty(v.authority) };
    case "trust_protectors":
      return { ...base, powers: absentIfEmpty(v.powers), conditions: absentIfEmpty(v.conditions) };
    default:
      return base;
  }
}

export function checkValues(tab: EntityTab, v: FormValues): Record<string, unknown> {
  switch (tab) {
    case "assets":
      return {
        name: v.name,
        type: v.assetType,
        description: absentIfEmpty(v.description),
        value: absentIfZero(v.value),
        account_number: absentIfEmpty(v.accountNumber),
        institution: absentIfEmpty(v.institution),
        location: absentIfEmpty(v.address),
      };
    case "documents":
      return { name: v.name };
    case "meeting_minutes":
      return {
        meeting_date: v.meetingDate,
        meeting_name: absentIfEmpty(v.meetingName),
        meeting_time: absentIfEmpty(v.meetingTime),
        meeting_type: absentIfEmpty(v.meetingType),
        location: absentIfEmpty(v.location),
        attendees: absentIfEmpty(v.attendees),
        agenda: absentIfEmpty(v.agenda),
        discussion: absentIfEmpty(v.discussion),
        decisions: absentIfEmpty(v.decisions),
        votes_for: absentIfZero(v.votesFor),
        votes_against: absentIfZero(v.votesAgainst),
        votes_abstain: absentIfZero(v.votesAbstain),
        action_items: absentIfEmpty(v.actionItems),
        next_meeting_date: absentIfEmpty(v.nextMeetingDate),
        conducted_by: absentIfEmpty(v.conductedBy),
        notes: absentIfEmpty(v.notes),
      };
    default:
      return personCheckValues(tab, v);
  }
}

// ---- the data objects sent ----

function contact(v: FormValues) {
  return {
    name: v.name,
    email: textOrNull(v.email),
    phone: textOrNull(v.phone),
    address: textOrNull(v.address),
    city: textOrNull(v.city),
    state: textOrNull(v.state),
    zip: textOrNull(v.zip),
  };
}

function beneficiaryData(v: FormValues) {
  return {
    ...contact(v),
    relationship: textOrNull(v.relationship),
    percentage: readNumber(v.percentage),
    is_primary: v.isPrimary,
    conditions: textOrNull(v.conditions),
  };
}

function trusteeData(v: FormValues) {
  return {
    ...contact(v),
    role: v.role,
    compensation: textOrNull(v.compensation),
    successor_for: textOrNull(v.successorFor),
  };
}

function representativeData(v: FormValues) {
  return { ...contact(v), authority: textOrNull(v.authority) };
}

function withPowers(v: FormValues) {
  return { ...contact(v), powers: textOrNull(v.powers), conditions: textOrNull(v.conditions) };
}

/** Real estate sends the four address texts as entered (empty ones too); other types null. */
function assetPlace(v: FormValues) {
  const realEstate = v.assetType === "real_estate";
  return {
    address: realEstate ? v.address : null,
    city: realEstate ? v.city : null,
    state: realEstate ? v.state : null,
    zip: realEstate ? v.zip : null,
  };
}

function meetingFields(v: FormValues, now: Date) {
  return {
    meeting_name: textOrNull(v.meetingName),
    meeting_date: meetingDateStamp(v.meetingDate, now),
    meeting_time: textOrNull(v.meetingTime),
    meeting_type: textOrNull(v.meetingType),
    location: textOrNull(v.location),
    attendees: textOrNull(v.attendees),
    agenda: textOrNull(v.agenda),
    discussion: textOrNull(v.discussion),
    decisions: textOrNull(v.decisions),
    votes_for: nullIfZero(v.votesFor),
    votes_against: nullIfZero(v.votesAgainst),
    votes_abstain: nullIfZero(v.votesAbstain),
    action_items: textOrNull(v.actionItems),
    next_meeting_date: textOrNull(v.nextMeetingDate),
    conducted_by: textOrNull(v.conductedBy),
    notes: textOrNull(v.notes),
  };
}

export function createData(tab: EntityTab, v: FormValues, now: Date = new Date()): Record<string, unknown> {
  switch (tab) {
    case "beneficiaries":
      return beneficiaryData(v);
    case "trustees":
      return trusteeData(v);
    case "grantors":
      return contact(v);
    case "representatives":
      return representativeData(v);
    case "trust_protectors":
      return withPowers(v);
    case "assets":
      return {
        name: v.name,
        type: assetTypeSent(v),
        value: dollarsToCents(v.value),
        ...assetPlace(v),
        institution: textOrNull(v.institution),
        account_number: textOrNull(v.accountNumber),
        description: joinAssetDescription(v.transferWording, v.description),
      };
    case "documents":
      return { name: v.name, type: "uploaded", file_path: v.filePath, is_notarized: v.notarized };
    case "meeting_minutes":
      return { name: v.meetingDate, ...meetingFields(v, now) };
  }
}

export function updateData(tab: EntityTab, v: FormValues, now: Date = new Date()): Record<string, unknown> {
  switch (tab) {
    case "beneficiaries":
      return beneficiaryData(v);
    case "trustees":
      return trusteeData(v);
    case "representatives":
      return representativeData(v);
    case "grantors":
    case "trust_protectors":
      return withPowers(v);
    case "assets":
      return {
        name: v.name,
        asset_type: assetTypeSent(v),
        value: dollarsToCents(v.value),
        institution: textOrNull(v.institution),
        account_number: textOrNull(v.accountNumber),
        description: joinAssetDescription(v.transferWording, v.description),
        ...assetPlace(v),
      };
    case "documents":
      return { name: v.name, is_notarized: v.notarized };
    case "meeting_minutes":
      return { name: v.meetingName, ...meetingFields(v, now) };
  }
}

/** The name argument of create_entity: the meeting name for meetings (may be empty). */
export function createName(tab: EntityTab, v: FormValues): string {
  return tab === "meeting_minutes" ? v.meetingName : v.name;
}

// ---- filling the form from a record ----

function field(record: EntityRecord, key: string): unknown {
  return (record as unknown as Record<string, unknown>)[key];
}

function text(record: EntityRecord, key: string): string {
  const value = field(record, key);
  return typeof value === "string" ? value : "";
}

function numberText(value: unknown): string {
  return typeof value === "number" && Number.isFinite(value) ? String(value) : "0";
}

/** The form's values for "Edit"; linked beneficiaries are read separately. */
export function fillValues(tab: EntityTab, record: EntityRecord, today: string): FormValues {
  const v = initialValues(today);
  v.name = text(record, "name");
  v.email = text(record, "email");
  v.phone = text(record, "phone");
  v.address = text(record, "address");
  v.city = text(record, "city");
  v.state = text(record, "state");
  v.zip = text(record, "zip");
  v.relationship = text(record, "relationship");
  v.compensation = text(record, "compensation");
  v.successorFor = text(record, "successor_for");
  v.conditions = text(record, "conditions");
  v.authority = text(record, "authority");
  v.powers = text(record, "powers");
  v.role = text(record, "role") || "primary";
  v.percentage = numberText(field(record, "percentage"));
  v.isPrimary = field(record, "is_primary") !== false;

  if (tab === "assets") {
    const asset = record as Asset;
    const type = asset.asset_type ?? "";
    if (FIXED_ASSET_TYPES.includes(type)) {
      v.assetType = type;
    } else {
      v.assetType = "custom";
      v.customAssetType = type;
    }
    v.value = typeof asset.value === "number" ? String(asset.value / 100) : "0";
    v.institution = asset.institution ?? "";
    v.accountNumber = asset.account_number ?? "";
    const split = splitAssetDescription(asset.description ?? "");
    v.transferWording = split.wording;
    v.description = split.description;
    if (split.wordingDate) v.wordingDate = split.wordingDate;
  }

  if (tab === "meeting_minutes") {
    const meeting = record as MeetingMinute;
    v.meetingName = meeting.name ?? "";
    v.meetingDate = utcDayOf(meeting.meeting_date);
    v.meetingTime = meeting.meeting_time ?? "";
    v.meetingType = meeting.meeting_type ?? "";
    v.location = meeting.location ?? "";
    v.attendees = meeting.attendees ?? "";
    v.agenda = meeting.agenda ?? "";
    v.discussion = meeting.discussion ?? "";
    v.decisions = meeting.decisions ?? "";
    v.actionItems = meeting.action_items ?? "";
    v.nextMeetingDate = meeting.next_meeting_date ?? "";
    v.conductedBy = meeting.conducted_by ?? "";
    v.notes = meeting.notes ?? "";
    v.votesFor = numberText(meeting.votes_for);
    v.votesAgainst = numberText(meeting.votes_against);
    v.votesAbstain = numberText(meeting.votes_abstain);
  }

  if (tab === "documents") {
    v.notarized = (record as TrustDocument).is_notarized === true;
  }
  return v;
}

/** The value of the form's first field, which must be filled before Save. */
export function firstFieldValue(tab: EntityTab, v: FormValues): string {
  return tab === "meeting_minutes" ? v.meetingDate : v.name;
}
