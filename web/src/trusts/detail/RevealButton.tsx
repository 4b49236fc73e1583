import { EYE_MASKED, EYE_REVEALED } from "./mask";

/**
 * The eye button beside a protected value; flips that one value only. Its tooltip is the same
 * everywhere; its accessible name says which value of which record it reveals.
 */
export function RevealButton({
  revealed,
  onToggle,
  what,
}: {
  revealed: boolean;
  onToggle: () => void;
  /** The value and its record, e.g. "Email of Jane Smith". */
  what: string;
}) {
  return (
    <button
      type="button"
      title="Toggle reveal"
      aria-label={`Toggle reveal: ${what}`}
      aria-pressed={revealed}
      onClick={onToggle}
      className="shrink-0 rounded px-1 text-sm hover:bg-gray-100 dark:hover:bg-gray-700"
    >
      <span aria-hidden="true">{revealed ? EYE_REVEALED : EYE_MASKED}</span>
    </button>
  );
}
