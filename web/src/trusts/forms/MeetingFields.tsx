// Fields of a meeting's minutes.
import { InputField, TextAreaField } from "./fields";
import type { FormApi } from "./formApi";

export function MeetingFields({ form }: { form: FormApi }) {
  const { values: v, errors: e, set } = form;
  return (
    <>
      <InputField
        label="Meeting Name"
        placeholder="e.g., Q1 2026 Review, Annual Trust Meeting"
        value={v.meetingName}
        error={e.meeting_name}
        onChange={(x) => set("meetingName", x, "meeting_name")}
      />
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
        <InputField
          label="Meeting Date"
          type="date"
          value={v.meetingDate}
          error={e.meeting_date}
          onChange={(x) => set("meetingDate", x, "meeting_date")}
        />
        <InputField
          label="Meeting Time"
          type="time"
          value={v.meetingTime}
          error={e.meeting_time}
          onChange={(x) => set("meetingTime", x, "meeting_time")}
        />
      </div>
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
        <InputField
          label="Meeting Type"
          placeholder="Regular, Special, etc."
          value={v.meetingType}
          error={e.meeting_type}
          onChange={(x) => set("meetingType", x, "meeting_type")}
        />
        <InputField
          label="Location"
          value={v.location}
          error={e.location}
          onChange={(x) => set("location", x, "location")}
        />
      </div>
      <InputField
        label="Attendees (comma-separated)"
        placeholder="John Doe, Jane Smith"
        value={v.attendees}
        error={e.attendees}
        onChange={(x) => set("attendees", x, "attendees")}
      />
      <TextAreaField
        label="Agenda"
        rows={3}
        value={v.agenda}
        error={e.agenda}
        onChange={(x) => set("agenda", x, "agenda")}
      />
      <TextAreaField
        label="Discussion"
        rows={3}
        placeholder="Key discussion points..."
        value={v.discussion}
        onChange={(x) => set("discussion", x)}
      />
      <TextAreaField
        label="Decisions"
        rows={3}
        placeholder="Decisions made during the meeting..."
        value={v.decisions}
        onChange={(x) => set("decisions", x)}
      />
      <TextAreaField
        label="Action Items"
        rows={3}
        placeholder="Action items and responsible parties..."
        value={v.actionItems}
        onChange={(x) => set("actionItems", x)}
      />
      <TextAreaField
        label="Notes"
        rows={3}
        placeholder="Additional notes..."
        value={v.notes}
        onChange={(x) => set("notes", x)}
      />
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
        <InputField
          label="Conducted By"
          placeholder="Chairperson, Secretary..."
          value={v.conductedBy}
          onChange={(x) => set("conductedBy", x)}
        />
        <InputField
          label="Next Meeting"
          type="date"
          value={v.nextMeetingDate}
          onChange={(x) => set("nextMeetingDate", x)}
        />
      </div>
      <div className="grid grid-cols-3 gap-4">
        <InputField
          label="Votes For"
          inputMode="numeric"
          value={v.votesFor}
          error={e.votes_for}
          onChange={(x) => set("votesFor", x, "votes_for")}
        />
        <InputField
          label="Votes Against"
          inputMode="numeric"
          value={v.votesAgainst}
          error={e.votes_against}
          onChange={(x) => set("votesAgainst", x, "votes_against")}
        />
        <InputField
          label="Abstain"
          inputMode="numeric"
          value={v.votesAbstain}
          error={e.votes_abstain}
          onChange={(x) => set("votesAbstain", x, "votes_abstain")}
        />
      </div>
    </>
  );
}
