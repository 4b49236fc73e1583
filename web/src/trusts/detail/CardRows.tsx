// The rows of a record's card, drawn from its kind: lines, a badge, the masked values.
import type { EntityRecord } from "../entityTabs";
import type { CardContext, CardRow, MaskedRow } from "../kinds/descriptor";
import { MaskedValueRow } from "./MaskedValueRow";

const TONE = {
  green: "bg-green-100 text-green-800 dark:bg-green-900 dark:text-green-200",
  yellow: "bg-yellow-100 text-yellow-800 dark:bg-yellow-900 dark:text-yellow-200",
} as const;

function fieldText(record: EntityRecord, field: string): string {
  const value = (record as unknown as Record<string, unknown>)[field];
  return typeof value === "string" ? value : "";
}

/** The key of one value of one record among the page's revealed values. */
export function revealKey(record: EntityRecord, row: MaskedRow): string {
  return `${record.id}-${row.field}`;
}

interface MaskedProps {
  rows: readonly MaskedRow[];
  record: EntityRecord;
  title: string;
}

function MaskedValues({ rows, record, title }: MaskedProps) {
  const filled = rows.filter((row) => fieldText(record, row.field) !== "");
  if (filled.length === 0) return null;
  return (
    <dl className="mt-2 space-y-1 border-t border-gray-200 pt-2 dark:border-gray-700">
      {filled.map((row) => (
        <MaskedValueRow
          key={row.field}
          revealKey={revealKey(record, row)}
          label={row.label}
          value={fieldText(record, row.field)}
          keep={row.keep}
          what={`${row.label.slice(0, -1)} of ${title}`}
        />
      ))}
    </dl>
  );
}

export interface CardRowsProps extends Omit<MaskedProps, "rows"> {
  rows: readonly CardRow<EntityRecord>[];
  context: CardContext;
}

export function CardRows({ rows, context, ...masked }: CardRowsProps) {
  return (
    <>
      {rows.map((row, index) => {
        if ("masked" in row) return <MaskedValues key={index} rows={row.masked} {...masked} />;
        if ("badge" in row) {
          const badge = row.badge(masked.record);
          return (
            <span
              key={index}
              className={`inline-block rounded-full px-2 py-0.5 text-xs font-medium ${TONE[badge.tone]}`}
            >
              {badge.text}
            </span>
          );
        }
        const text = row.line(masked.record, context);
        return text ? (
          <p key={index} className="text-sm text-gray-600 dark:text-gray-400">
            {text}
          </p>
        ) : null;
      })}
    </>
  );
}
