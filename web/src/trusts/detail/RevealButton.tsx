import { EYE_MASKED, EYE_REVEALED } from "./mask";

/** The eye button beside a protected value; flips that one value only. */
export function RevealButton({ revealed, onToggle }: { revealed: boolean; onToggle: () => void }) {
  return (
    <button
      type="button"
      title="Toggle reveal"
      aria-label="Toggle reveal"
      aria-pressed={revealed}
      onClick={onToggle}
      className="rounded px-1 text-sm hover:bg-gray-100 dark:hover:bg-gray-700"
    >
      <span aria-hidden="true">{revealed ? EYE_REVEALED : EYE_MASKED}</span>
    </button>
  );
}
