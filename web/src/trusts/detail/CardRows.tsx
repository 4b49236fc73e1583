// The rows of a record's card, drawn from its kind: lines, a badge, the masked values.
import type { EntityRecord } from "../entityTabs";
import type { CardContext, CardRow, MaskedRow } from "../kinds/descriptor";
import { maskValue } from "./mask";
import { RevealButton } from "./RevealButton";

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

/** The masked rows a kind's card may show. */
export function maskedRowsOf(rows: readonly CardRow<EntityRecord>[]): MaskedRow[] {
  return rows.flatMap((row) => ("masked" in row ? row.masked : []));
}

interface MaskedProps {
  rows: readonly MaskedRow[];
  record: EntityRecord;
  title: string;
  revealed: ReadonlySet<string>;
  onToggleReveal: (key: string) => void;
}

function MaskedValues({ rows, record, title, revealed, onToggleReveal }: MaskedProps) {
  const filled = rows.filter((row) => fieldText(record, row.field) !== "");
  if (filled.length === 0) return null;
  return (
    <dl className="mt-2 space-y-1 border-t border-gray-200 pt-2 dark:border-gray-700">
      {filled.map((row) => {
        const key = revealKey(record, row);
        const value = fieldText(record, row.field);
        const shown = revealed.has(key);
        return (
          <div key={row.field} className="flex items-center gap-2 text-sm">
            <dt className="shrink-0 text-gray-500 dark:text-gray-400">{row.label}</dt>
            <dd className="min-w-0 font-mono">{shown ? value : maskValue(value, row.keep)}</dd>
            <RevealButton
              what={`${row.label.slice(0, -1)} of ${title}`}
              revealed={shown}
              onToggle={() => onToggleReveal(key)}
            />
          </div>
        );
      })}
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
            <span key={index} className={`inline-block rounded-full px-2 py-0.5 text-xs font-medium ${TONE[badge.tone]}`}>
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
