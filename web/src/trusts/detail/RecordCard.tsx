// One record of an entity list: title, actions, and the rows its kind shows.
import { memo } from "react";
import { Link } from "react-router";
import type { EntityRecord, EntityTab } from "../entityTabs";
import { KINDS } from "../kinds";
import { CardRows } from "./CardRows";

export interface RecordCardProps {
  tab: EntityTab;
  record: EntityRecord;
  trustId: string;
  /** The names of the beneficiaries linked to an asset, when any. */
  allocation: string | undefined;
  onEdit: (record: EntityRecord) => void;
  onDelete: (record: EntityRecord) => void;
}

function RecordCardView({ tab, record, trustId, allocation, onEdit, onDelete }: RecordCardProps) {
  const { card } = KINDS[tab];
  const title = card.title(record);

  // A border without a shadow: a shadow on every card of a long list makes each change of one
  // card cost a repaint of many.
  return (
    <article
      aria-label={title}
      data-record-id={record.id}
      className="rounded-lg border border-gray-200 bg-white p-4 dark:border-gray-700 dark:bg-gray-800"
    >
      {/* The buttons move below a title that would leave its words no room beside them. */}
      <div className="flex flex-wrap items-start justify-between gap-x-2 gap-y-1">
        <h3 className="min-w-0 flex-1 basis-40 font-semibold">{title}</h3>
        <div className="ml-auto flex shrink-0 gap-2 text-sm">
          {card.versionHistory && (
            <Link
              to={`/trust/${trustId}/versions/${record.id}`}
              aria-label={`History of ${title}`}
              className="text-gray-600 hover:underline dark:text-gray-300"
            >
              History
            </Link>
          )}
          <button
            type="button"
            onClick={() => onEdit(record)}
            aria-label={`Edit ${title}`}
            className="text-blue-600 hover:underline dark:text-blue-400"
          >
            Edit
          </button>
          <button
            type="button"
            onClick={() => onDelete(record)}
            aria-label={`Delete ${title}`}
            className="text-red-600 hover:underline dark:text-red-400"
          >
            Delete
          </button>
        </div>
      </div>

      <div className="mt-2 space-y-1">
        <CardRows
          rows={card.rows}
          context={{ allocationNames: allocation ? { [record.id]: allocation } : {} }}
          record={record}
          title={title}
        />
      </div>
    </article>
  );
}

/**
 * Every prop is a record, an id, a text or a stable callback, so a long list draws again only
 * the cards whose record or links changed.
 */
export const RecordCard = memo(RecordCardView);
