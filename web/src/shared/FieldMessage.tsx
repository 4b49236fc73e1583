/** A field's message, below it in red; nothing when there is none. */
export function FieldMessage({ id, text }: { id: string; text?: string | null }) {
  if (!text) return null;
  return (
    <p id={id} className="mt-1 text-sm text-red-600 dark:text-red-400">
      {text}
    </p>
  );
}
