// One protected value of a record card: masked until its eye button reveals it. It follows its
// own revealed key, so revealing it draws this row again and nothing else.
import { maskValue } from "./mask";
import { RevealButton } from "./RevealButton";
import { useRevealed } from "./revealedValues";

export function MaskedValueRow({
  revealKey,
  label,
  value,
  keep,
  what,
}: {
  /** The record id, a hyphen and the field name. */
  revealKey: string;
  label: string;
  value: string;
  keep: number;
  /** The value and its record, e.g. "Email of Jane Smith". */
  what: string;
}) {
  const [shown, toggle] = useRevealed(revealKey);
  return (
    <div className="flex items-center gap-2 text-sm">
      <dt className="shrink-0 text-gray-500 dark:text-gray-400">{label}</dt>
      <dd className="min-w-0 font-mono">{shown ? value : maskValue(value, keep)}</dd>
      <RevealButton what={what} revealed={shown} onToggle={toggle} />
    </div>
  );
}
