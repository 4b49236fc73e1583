import type { MeetingMinute } from "../../core/types";
import { meetingMinuteSchema } from "../../shared/schemas";
import { formatCalendarDay } from "../detail/mask";
import type { FieldSpec, KindDescriptor } from "./descriptor";
import { nullIfZero, numberText, textOrNull } from "./values";

export interface MeetingValues {
  meetingName: string;
  /** A calendar day, YYYY-MM-DD. */
  meetingDate: string;
  meetingTime: string;
  meetingType: string;
  location: string;
  attendees: string;
  agenda: string;
  discussion: string;
  decisions: string;
  actionItems: string;
  notes: string;
  conductedBy: string;
  nextMeetingDate: string;
  /** Vote counts as typed; an empty entry reads as 0. */
  votesFor: string;
  votesAgainst: string;
  votesAbstain: string;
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

/** The long texts of the minutes, in the form's order: the value's key, the label, the hint. */
const NOTES: readonly [keyof MeetingValues & string, string, string][] = [
  ["discussion", "Discussion", "Key discussion points..."],
  ["decisions", "Decisions", "Decisions made during the meeting..."],
  ["actionItems", "Action Items", "Action items and responsible parties..."],
  ["notes", "Notes", "Additional notes..."],
];

const VOTES: readonly [keyof MeetingValues & string, string, string][] = [
  ["votesFor", "Votes For", "votes_for"],
  ["votesAgainst", "Votes Against", "votes_against"],
  ["votesAbstain", "Abstain", "votes_abstain"],
];

const FIELDS: readonly FieldSpec<MeetingValues>[] = [
  {
    control: "input",
    key: "meetingName",
    label: "Meeting Name",
    placeholder: "e.g., Q1 2026 Review, Annual Trust Meeting",
    check: "meeting_name",
  },
  {
    control: "row",
    columns: 2,
    fields: [
      { control: "input", key: "meetingDate", label: "Meeting Date", type: "date", check: "meeting_date" },
      { control: "input", key: "meetingTime", label: "Meeting Time", type: "time", check: "meeting_time" },
    ],
  },
  {
    control: "row",
    columns: 2,
    fields: [
      {
        control: "input",
        key: "meetingType",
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
      { control: "input", key: "conductedBy", label: "Conducted By", placeholder: "Chairperson, Secretary..." },
      { control: "input", key: "nextMeetingDate", label: "Next Meeting", type: "date" },
    ],
  },
  {
    control: "row",
    columns: "3 always",
    fields: VOTES.map(([key, label, check]) => ({ control: "input" as const, key, label, inputMode: "numeric", check })),
  },
];

function minutes(v: MeetingValues, now: Date) {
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

/** The minutes of a meeting about the trust. */
export const meetingKind: KindDescriptor<MeetingValues, MeetingMinute> = {
  entityType: "meeting_minute",
  list: { icon: "📅", title: "Meetings", addLabel: "+ Add Meeting" },
  fields: FIELDS,
  initial: () => ({
    meetingName: "",
    meetingDate: "",
    meetingTime: "",
    meetingType: "",
    location: "",
    attendees: "",
    agenda: "",
    discussion: "",
    decisions: "",
    actionItems: "",
    notes: "",
    conductedBy: "",
    nextMeetingDate: "",
    votesFor: "0",
    votesAgainst: "0",
    votesAbstain: "0",
  }),
  fill: (m) => ({
    meetingName: m.name ?? "",
    meetingDate: utcDayOf(m.meeting_date),
    meetingTime: m.meeting_time ?? "",
    meetingType: m.meeting_type ?? "",
    location: m.location ?? "",
    attendees: m.attendees ?? "",
    agenda: m.agenda ?? "",
    discussion: m.discussion ?? "",
    decisions: m.decisions ?? "",
    actionItems: m.action_items ?? "",
    notes: m.notes ?? "",
    conductedBy: m.conducted_by ?? "",
    nextMeetingDate: m.next_meeting_date ?? "",
    votesFor: numberText(m.votes_for),
    votesAgainst: numberText(m.votes_against),
    votesAbstain: numberText(m.votes_abstain),
  }),
  schema: meetingMinuteSchema,
  // What is sent, with absent for null, but the day as chosen.
  checked: (v) => ({
    ...Object.fromEntries(Object.entries(minutes(v, new Date())).map(([key, value]) => [key, value ?? undefined])),
    meeting_date: v.meetingDate,
  }),
  numberFields: VOTES.map(([key, , check]) => [key, check] as const),
  firstField: "meetingDate",
  // The meeting's name; the data's name member is the day, as the list has always stored it.
  createName: (v) => v.meetingName,
  createData: (v, now) => ({ name: v.meetingDate, ...minutes(v, now) }),
  updateData: (v, now) => ({ name: v.meetingName, ...minutes(v, now) }),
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
