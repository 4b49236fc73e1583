// One record of an entity list: title, actions, and the record's lines with masked values.
import { memo } from "react";
import { Link } from "react-router";
import type { Asset, Beneficiary, MeetingMinute, Representative, Trustee, TrustDocument, TrustProtector } from "../../core/types";
import type { EntityRecord, EntityTab } from "../entityTabs";
import { formatCalendarDay, KEEP_ADDRESS, KEEP_DEFAULT } from "./mask";
import { MaskedValueRow } from "./MaskedValueRow";

const MASKED_ROWS: readonly { field: string; label: string; keep: number }[] = [
  { field: "email", label: "Email:", keep: KEEP_DEFAULT },
  { field: "phone", label: "Phone:", keep: KEEP_DEFAULT },
  { field: "address", label: "Address:", keep: KEEP_ADDRESS },
  { field: "account_number", label: "Account:", keep: KEEP_DEFAULT },
];

const TABS_WITH_MASKED_ROWS: readonly EntityTab[] = [
  "beneficiaries",
  "trustees",
  "grantors",
  "representatives",
  "trust_protectors",
  "assets",
];

export interface RecordCardProps {
  tab: EntityTab;
  record: EntityRecord;
  trustId: string;
  /** The names of the beneficiaries linked to an asset, when any. */
  allocation: string | undefined;
  onEdit: (record: EntityRecord) => void;
  onDelete: (record: EntityRecord) => void;
}

function fieldText(record: EntityRecord, field: string): string {
  const value = (record as unknown as Record<string, unknown>)[field];
  return typeof value === "string" ? value : "";
}

function Line({ children }: { children: React.ReactNode }) {
  return <p className="text-sm text-gray-600 dark:text-gray-400">{children}</p>;
}

function MeetingLines({ meeting }: { meeting: MeetingMinute }) {
  const day = formatCalendarDay(meeting.meeting_date);
  return (
    <>
      {day && (
        <Line>
          {day}
          {meeting.meeting_time ? ` at ${meeting.meeting_time}` : ""}
        </Line>
      )}
      {meeting.meeting_type && <Line>Type: {meeting.meeting_type}</Line>}
      {meeting.location && <Line>Location: {meeting.location}</Line>}
      {meeting.attendees && <Line>Attendees: {meeting.attendees}</Line>}
      {meeting.conducted_by && <Line>Conducted by: {meeting.conducted_by}</Line>}
      {meeting.votes_for != null && (
        <Line>
          {`Votes: ${meeting.votes_for} for / ${meeting.votes_against ?? 0} against / ${meeting.votes_abstain ?? 0} abstain`}
        </Line>
      )}
    </>
  );
}

function RecordCardView({
  tab,
  record,
  trustId,
  allocation,
  onEdit,
  onDelete,
}: RecordCardProps) {
  const title =
    tab === "meeting_minutes"
      ? (record as MeetingMinute).name || "Unnamed Meeting"
      : fieldText(record, "name") || "Unnamed";
  const maskedRows = TABS_WITH_MASKED_ROWS.includes(tab)
    ? MASKED_ROWS.filter((row) => fieldText(record, row.field) !== "")
    : [];

  // A border without a shadow: a shadow on every card of a long list makes each change of one
  // card cost a repaint of many.
  return (
    <article
      aria-label={title}
      className="rounded-lg border border-gray-200 bg-white p-4 dark:border-gray-700 dark:bg-gray-800"
    >
      <div className="flex items-start justify-between gap-2">
        <h3 className="min-w-0 font-semibold">{title}</h3>
        <div className="flex shrink-0 gap-2 text-sm">
          {tab === "grantors" && (
            <Link
              to={`/trust/${trustId}/versions/${record.id}`}
              aria-label={`History of ${title}`}
              className="text-gray-600 hover:underline dark:text-gray-300"
            >
              History
            </Link>
          )}
          <button type="button" onClick={() => onEdit(record)} aria-label={`Edit ${title}`} className="text-blue-600 hover:underline dark:text-blue-400">
            Edit
          </button>
          <button type="button" onClick={() => onDelete(record)} aria-label={`Delete ${title}`} className="text-red-600 hover:underline dark:text-red-400">
            Delete
          </button>
        </div>
      </div>

      <div className="mt-2 space-y-1">
        {tab === "meeting_minutes" && <MeetingLines meeting={record as MeetingMinute} />}
        {tab === "assets" && (record as Asset).value != null && (record as Asset).value !== 0 && (
          <Line>Value: ${(((record as Asset).value as number) / 100).toLocaleString()}</Line>
        )}
        {tab === "documents" && (
          <>
            {(record as TrustDocument).file_path && <Line>File: {(record as TrustDocument).file_path}</Line>}
            {(record as TrustDocument).is_notarized && <Line>✓ Notarized</Line>}
          </>
        )}

        {maskedRows.length > 0 && (
          <dl className="mt-2 space-y-1 border-t border-gray-200 pt-2 dark:border-gray-700">
            {maskedRows.map((row) => (
              <MaskedValueRow
                key={row.field}
                revealKey={`${record.id}-${row.field}`}
                label={row.label}
                value={fieldText(record, row.field)}
                keep={row.keep}
                what={`${row.label.slice(0, -1)} of ${title}`}
              />
            ))}
          </dl>
        )}

        {tab === "trustees" && (record as Trustee).role && (
          <Line>
            Role: {((record as Trustee).role as string).replace("_", " ")}
            {(record as Trustee).compensation ? ` | Compensation: ${(record as Trustee).compensation}` : ""}
          </Line>
        )}
        {tab === "beneficiaries" && (
          <>
            <span
              className={`inline-block rounded-full px-2 py-0.5 text-xs font-medium ${
                (record as Beneficiary).is_primary === false
                  ? "bg-yellow-100 text-yellow-800 dark:bg-yellow-900 dark:text-yellow-200"
                  : "bg-green-100 text-green-800 dark:bg-green-900 dark:text-green-200"
              }`}
            >
              {(record as Beneficiary).is_primary === false ? "Contingent" : "Primary"}
            </span>
            {(record as Beneficiary).conditions && <Line>{(record as Beneficiary).conditions}</Line>}
          </>
        )}
        {tab === "assets" && (allocation || (record as Asset).allocated_to) && (
          <Line>Allocated to: {allocation || (record as Asset).allocated_to}</Line>
        )}
        {tab === "representatives" && (record as Representative).authority && (
          <Line>Authority: {(record as Representative).authority}</Line>
        )}
        {tab === "trust_protectors" && (
          <>
            {(record as TrustProtector).powers && <Line>Powers: {(record as TrustProtector).powers}</Line>}
            {(record as TrustProtector).conditions && (
              <Line>Conditions: {(record as TrustProtector).conditions}</Line>
            )}
          </>
        )}
      </div>
    </article>
  );
}

/**
 * Every prop is a record, an id, a text or a stable callback, so a long list draws again only
 * the cards whose record or links changed.
 */
export const RecordCard = memo(RecordCardView);
