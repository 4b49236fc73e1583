// One record of an entity list: title, actions, and the rows its kind shows.
import { memo } from "react";
import { Link } from "react-router";
import type { EntityRecord, EntityTab } from "../entityTabs";
import { KINDS } from "../kinds";
import { CardRows, maskedRowsOf, revealKey } from "./CardRows";

export interface RecordCardProps {
  tab: EntityTab;
  record: EntityRecord;
  trustId: string;
  revealed: ReadonlySet<string>;
  onToggleReveal: (key: string) => void;
  allocationNames: Readonly<Record<string, string>>;
  onEdit: (record: EntityRecord) => void;
  onDelete: (record: EntityRecord) => void;
}

function RecordCardView({
  tab,
  record,
  trustId,
  revealed,
  onToggleReveal,
  allocationNames,
  onEdit,
  onDelete,
}: RecordCardProps) {
  const { card } = KINDS[tab];
  const title = card.title(record);

  return (
    <article
      aria-label={title}
      className="rounded-lg border border-gray-200 bg-white p-4 shadow-sm dark:border-gray-700 dark:bg-gray-800"
    >
      <div className="flex items-start justify-between gap-2">
        <h3 className="min-w-0 font-semibold">{title}</h3>
        <div className="flex shrink-0 gap-2 text-sm">
          {card.versionHistory && (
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
        <CardRows
          rows={card.rows}
          context={{ allocationNames }}
          record={record}
          title={title}
          revealed={revealed}
          onToggleReveal={onToggleReveal}
        />
      </div>
    </article>
  );
}

/** Only this record's own revealed values matter to its card. */
function sameCard(previous: RecordCardProps, next: RecordCardProps): boolean {
  if (
    previous.tab !== next.tab ||
    previous.record !== next.record ||
    previous.trustId !== next.trustId ||
    previous.onToggleReveal !== next.onToggleReveal ||
    previous.onEdit !== next.onEdit ||
    previous.onDelete !== next.onDelete ||
    previous.allocationNames[next.record.id] !== next.allocationNames[next.record.id]
  ) {
    return false;
  }
  if (previous.revealed === next.revealed) return true;
  return maskedRowsOf(KINDS[next.tab].card.rows).every(
    (row) => previous.revealed.has(revealKey(next.record, row)) === next.revealed.has(revealKey(next.record, row)),
  );
}

/** A long list redraws only the cards whose record, links or revealed values changed. */
export const RecordCard = memo(RecordCardView, sameCard);
