import * as z from "zod/mini";
import type { MeetingMinute } from "../../core/types";
import { shownTimeOf, storedTimeOf } from "../../shared/timeText";
import { formatCalendarDay } from "../detail/mask";
import type { FieldSpec, KindDescriptor } from "./descriptor";
import { optionalText } from "./person";
import { nullIfZero, numberText, textOrNull } from "./values";

export interface MeetingValues {
  /** The meeting's name; it may stay empty. */
  name: string;
  /** A calendar day, YYYY-MM-DD; sent as that day at 00:00 UTC. */
  meeting_date: string;
  /** The time field's text (hh:mm AM or PM); sent as HH:MM on the 24-hour clock. */
  meeting_time: string;
  /** The stored time the form opened with ("" when adding): sent back as it was while shown. */
  stored_meeting_time: string;
  meeting_type: string;
  location: string;
  attendees: string;
  agenda: string;
  discussion: string;
  decisions: string;
  action_items: string;
  notes: string;
  conducted_by: string;
  next_meeting_date: string;
  /** Vote counts as typed; an empty entry reads as 0. */
  votes_for: string;
  votes_against: string;
  votes_abstain: string;
}

const voteCount = z.optional(
  z.nullable(z.number().check(z.int("Must be a whole number"), z.gte(0, "Cannot be negative"))),
);

export const meetingMinuteSchema = z.object({
  name: optionalText,
  meeting_date: z.string({ error: "Meeting date is required" }).check(z.minLength(1, "Meeting date is required")),
  meeting_time: optionalText,
  meeting_type: optionalText,
  location: optionalText,
  attendees: optionalText,
  agenda: optionalText,
  discussion: optionalText,
  decisions: optionalText,
  votes_for: voteCount,
  votes_against: voteCount,
  votes_abstain: voteCount,
  action_items: optionalText,
  next_meeting_date: optionalText,
  conducted_by: optionalText,
  notes: optionalText,
});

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

/** The long texts of the minutes, in the form's order: the value's key, the label, the hint. */
const NOTES: readonly [keyof MeetingValues & string, string, string][] = [
  ["discussion", "Discussion", "Key discussion points..."],
  ["decisions", "Decisions", "Decisions made during the meeting..."],
  ["action_items", "Action Items", "Action items and responsible parties..."],
  ["notes", "Notes", "Additional notes..."],
];

const VOTES: readonly [keyof MeetingValues & string, string][] = [
  ["votes_for", "Votes For"],
  ["votes_against", "Votes Against"],
  ["votes_abstain", "Abstain"],
];

const FIELDS: readonly FieldSpec<MeetingValues>[] = [
  {
    control: "input",
    key: "name",
    label: "Meeting Name",
    placeholder: "e.g., Q1 2026 Review, Annual Trust Meeting",
    check: "name",
  },
  {
    control: "row",
    columns: 2,
    fields: [
      { control: "input", key: "meeting_date", label: "Meeting Date", type: "date", check: "meeting_date" },
      {
        control: "input",
        key: "meeting_time",
        label: "Meeting Time",
        type: "time",
        check: "meeting_time",
        stored: "stored_meeting_time",
      },
    ],
  },
  {
    control: "row",
    columns: 2,
    fields: [
      {
        control: "input",
        key: "meeting_type",
        label: "Meeting Type",
        placeholder: "Regular, Special, etc.",
        check: "meeting_type",
      },
      { control: "input", key: "location", label: "Location", check: "location" },
    ],
  },
  {
    control: "input",
    key: "attendees",
    label: "Attendees (comma-separated)",
    placeholder: "John Doe, Jane Smith",
    check: "attendees",
  },
  { control: "textarea", key: "agenda", label: "Agenda", rows: 3, check: "agenda" },
  ...NOTES.map(([key, label, placeholder]) => ({ control: "textarea" as const, key, label, placeholder, rows: 3 })),
  {
    control: "row",
    columns: 2,
    fields: [
      { control: "input", key: "conducted_by", label: "Conducted By", placeholder: "Chairperson, Secretary..." },
      { control: "input", key: "next_meeting_date", label: "Next Meeting", type: "date" },
    ],
  },
  {
    control: "row",
    columns: "3 always",
    fields: VOTES.map(([key, label]) => ({ control: "input" as const, key, label, inputMode: "numeric", check: key })),
  },
];

/** The minutes of a meeting about the trust. */
export const meetingKind: KindDescriptor<MeetingValues, MeetingMinute> = {
  list: { icon: "📅", title: "Meetings", addLabel: "+ Add Meeting" },
  fields: FIELDS,
  initial: () => ({
    name: "",
    meeting_date: "",
    meeting_time: "",
    stored_meeting_time: "",
    meeting_type: "",
    location: "",
    attendees: "",
    agenda: "",
    discussion: "",
    decisions: "",
    action_items: "",
    notes: "",
    conducted_by: "",
    next_meeting_date: "",
    votes_for: "0",
    votes_against: "0",
    votes_abstain: "0",
  }),
  fill: (m) => ({
    name: m.name ?? "",
    meeting_date: utcDayOf(m.meeting_date),
    meeting_time: shownTimeOf(m.meeting_time ?? ""),
    stored_meeting_time: m.meeting_time ?? "",
    meeting_type: m.meeting_type ?? "",
    location: m.location ?? "",
    attendees: m.attendees ?? "",
    agenda: m.agenda ?? "",
    discussion: m.discussion ?? "",
    decisions: m.decisions ?? "",
    action_items: m.action_items ?? "",
    notes: m.notes ?? "",
    conducted_by: m.conducted_by ?? "",
    next_meeting_date: m.next_meeting_date ?? "",
    votes_for: numberText(m.votes_for),
    votes_against: numberText(m.votes_against),
    votes_abstain: numberText(m.votes_abstain),
  }),
  schema: meetingMinuteSchema,
  numberFields: VOTES.map(([key]) => key),
  dateFields: ["meeting_date", "next_meeting_date"],
  timeFields: [["meeting_time", "stored_meeting_time"]],
  firstField: "meeting_date",
  // An emptied name is sent as null, so an edit can take the name away.
  data: (v, now) => ({
    name: textOrNull(v.name),
    meeting_date: meetingDateStamp(v.meeting_date, now),
    // Refused before this unless it states a time, is empty or still shows the stored one.
    meeting_time: storedTimeOf(v.meeting_time, v.stored_meeting_time),
    meeting_type: textOrNull(v.meeting_type),
    location: textOrNull(v.location),
    attendees: textOrNull(v.attendees),
    agenda: textOrNull(v.agenda),
    discussion: textOrNull(v.discussion),
    decisions: textOrNull(v.decisions),
    votes_for: nullIfZero(v.votes_for),
    votes_against: nullIfZero(v.votes_against),
    votes_abstain: nullIfZero(v.votes_abstain),
    action_items: textOrNull(v.action_items),
    next_meeting_date: textOrNull(v.next_meeting_date),
    conducted_by: textOrNull(v.conducted_by),
    notes: textOrNull(v.notes),
  }),
  card: {
    title: (m) => m.name || "Unnamed Meeting",
    rows: [
      {
        line: (m) => {
          const day = formatCalendarDay(m.meeting_date);
          return day && `${day}${m.meeting_time ? ` at ${m.meeting_time}` : ""}`;
        },
      },
      { line: (m) => m.meeting_type && `Type: ${m.meeting_type}` },
      { line: (m) => m.location && `Location: ${m.location}` },
      { line: (m) => m.attendees && `Attendees: ${m.attendees}` },
      { line: (m) => m.conducted_by && `Conducted by: ${m.conducted_by}` },
      {
        line: (m) =>
          m.votes_for != null &&
          `Votes: ${m.votes_for} for / ${m.votes_against ?? 0} against / ${m.votes_abstain ?? 0} abstain`,
      },
    ],
  },
};
