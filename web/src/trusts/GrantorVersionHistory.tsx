// The numbered snapshots of one grantor, each restorable after a confirmation.
import { useCallback, useEffect, useState } from "react";
import { Link, useParams } from "react-router";
import { commands } from "../core/commands";
import type { GrantorVersion } from "../core/types";
import { ConfirmDialog } from "../shared/ConfirmDialog";
import { maskDigits } from "../shared/masks";
import { useConfirm } from "../shared/useConfirm";
import { useSingleFlight } from "../shared/useSingleFlight";

const MASKED_FIELDS = ["email", "phone", "address", "city", "state", "zip"] as const;

const RESTORE_MESSAGE = "Restore this version? The current grantor data will be overwritten.";

export function GrantorVersionHistory() {
  const { trustId = "", grantorId } = useParams();
  const [versions, setVersions] = useState<GrantorVersion[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [revealed, setRevealed] = useState<ReadonlySet<string>>(() => new Set());
  const { confirm, confirmState, cancel } = useConfirm();
  // One restore at a time, from its "Restore" press until the list is read again.
  const restoring = useSingleFlight();

  const load = useCallback(async () => {
    if (!grantorId) return;
    setError(null);
    try {
      const list = await commands.getGrantorVersions(grantorId);
      // Highest version first, whatever order the reply has.
      setVersions([...list].sort((a, b) => b.version - a.version));
    } catch (failure) {
      console.error("Failed to load versions:", failure);
      setError(String(failure));
    } finally {
      setLoading(false);
    }
  }, [grantorId]);

  useEffect(() => {
    void load();
  }, [load]);

  const toggle = (key: string) =>
    setRevealed((previous) => {
      const next = new Set(previous);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  // The buttons are never disabled, so that the focus stays on the one pressed (also when its
  // confirmation is cancelled); while a restore runs they are shut and ask nothing.
  const restore = async (version: GrantorVersion) => {
    if (restoring.busy) return;
    // The version awaiting restore is the one this confirmation was asked for.
    const confirmed = await confirm(RESTORE_MESSAGE);
    if (confirmed) await restoring.run(() => restoreVersion(version));
  };

  async function restoreVersion(version: GrantorVersion) {
    setError(null);
    try {
      await commands.restoreGrantorVersion(version.id);
      await load();
    } catch (failure) {
      console.error("Failed to restore version:", failure);
      setError(String(failure));
    }
  }

  if (loading) return <p className="text-gray-500 dark:text-gray-400">Loading...</p>;

  return (
    <div className="space-y-4">
      <div className="flex items-center justify-between">
        <h2 className="text-xl font-semibold">Grantor Version History</h2>
        <Link to={`/trusts/${trustId}`} className="text-blue-600 hover:underline dark:text-blue-400">
          Back to Trust
        </Link>
      </div>

      {error && (
        <div
          role="alert"
          className="rounded-md border border-red-300 bg-red-50 p-3 text-red-700 dark:border-red-800 dark:bg-red-950 dark:text-red-300"
        >
          {error}
        </div>
      )}

      {versions.length === 0 ? (
        <p className="text-gray-500 dark:text-gray-400">No versions yet.</p>
      ) : (
        versions.map((version) => (
          <article
            key={version.id}
            aria-label={`Version ${version.version}`}
            className="flex items-start justify-between gap-4 rounded-lg border border-gray-200 bg-white p-4 shadow-sm dark:border-gray-700 dark:bg-gray-800"
          >
            <div className="min-w-0 space-y-1">
              <h3 className="font-semibold">{`Version ${version.version}`}</h3>
              <p className="text-sm text-gray-500 dark:text-gray-400">
                {new Date(version.created_at).toLocaleString()}
              </p>
              {version.name && <p>{version.name}</p>}
              {MASKED_FIELDS.filter((field) => version[field]).map((field) => {
                const key = `${version.id}-${field}`;
                const value = version[field] as string;
                const shown = revealed.has(key);
                return (
                  <div key={field} className="flex items-center gap-2 text-sm">
                    <span className="shrink-0 text-gray-500 dark:text-gray-400">{`${field}:`}</span>
                    <span className="font-mono">{shown ? value : maskDigits(value)}</span>
                    <button
                      type="button"
                      title="Toggle reveal"
                      aria-label={`Toggle reveal: ${field} of Version ${version.version}`}
                      aria-pressed={shown}
                      onClick={() => toggle(key)}
                      className="rounded px-1 hover:bg-gray-100 dark:hover:bg-gray-700"
                    >
                      <span aria-hidden="true">{shown ? "🙈" : "👁️"}</span>
                    </button>
                  </div>
                );
              })}
              {version.conditions && <p className="text-sm">Conditions: {version.conditions}</p>}
            </div>
            <button
              type="button"
              onClick={() => void restore(version)}
              aria-disabled={restoring.busy || undefined}
              aria-label={`Restore Version ${version.version}`}
              className="shrink-0 aria-disabled:cursor-not-allowed aria-disabled:opacity-50 rounded-md border border-blue-600 px-3 py-1.5 text-sm text-blue-700 hover:bg-blue-50 dark:text-blue-300 dark:hover:bg-gray-700"
            >
              Restore
            </button>
          </article>
        ))
      )}

      {confirmState && (
        <ConfirmDialog
          title="Restore Version"
          message={confirmState.message}
          confirmText="Restore"
          onConfirm={confirmState.onConfirm}
          onCancel={cancel}
        />
      )}
    </div>
  );
}
