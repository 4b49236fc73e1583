import type { SaveStatus } from "./useDebouncedSave";

/** The live status next to an editor that saves by itself: a spinner while saving, a check after. */
export function SaveStatusIndicator({
  status,
  saving,
  saved,
  className,
}: {
  status: SaveStatus;
  saving: string;
  saved: string;
  className: string;
}) {
  return (
    <span role="status" className={className}>
      {status === "saving" && (
        <>
          <span
            aria-hidden="true"
            className="inline-block h-3 w-3 animate-spin rounded-full border-2 border-blue-600 border-t-transparent"
          />
          {saving}
        </>
      )}
      {status === "saved" && (
        <>
          <span aria-hidden="true" className="text-green-700 dark:text-green-400">
            ✓
          </span>
          {saved}
        </>
      )}
    </span>
  );
}
