import { useEffect, useRef, useState } from "react";
import { Link, useParams } from "react-router";
import { commands } from "../core/commands";
import { ConfirmDialog } from "../shared/ConfirmDialog";
import { useKeyedLoad } from "../shared/useKeyedLoad";
import type { Amendment } from "../core/amendmentTypes";

export function AmendmentList() {
  const { trustId } = useParams();
  const {
    data,
    loading,
    reload: load,
  } = useKeyedLoad(trustId, (id) => commands.getAmendments(id), "Failed to load amendments:");
  const amendments = data ?? [];
  const [pendingDelete, setPendingDelete] = useState<Amendment | null>(null);
  // After a delete the focus goes to the neighbouring card's View (null: to "New Amendment"),
  // not to the page with the card it was on.
  const focusAfterDelete = useRef<string | null | undefined>(undefined);
  const newLink = useRef<HTMLAnchorElement>(null);
  useEffect(() => {
    const target = focusAfterDelete.current;
    if (target === undefined || loading || pendingDelete) return;
    focusAfterDelete.current = undefined;
    const view = target === null ? null : document.querySelector<HTMLElement>(`[data-amendment-view="${target}"]`);
    (view ?? newLink.current)?.focus();
  });

  const confirmDelete = async () => {
    const amendmentId = pendingDelete?.id;
    if (!amendmentId) return;
    try {
      await commands.deleteAmendment(amendmentId);
      const index = amendments.findIndex((a) => a.id === amendmentId);
      focusAfterDelete.current = (amendments[index + 1] ?? amendments[index - 1])?.id ?? null;
      setPendingDelete(null);
      await load();
    } catch (error) {
      console.error("Failed to delete:", error);
      setPendingDelete(null);
    }
  };

  if (loading) {
    return <p className="py-12 text-center text-gray-500 dark:text-gray-400">Loading...</p>;
  }

  return (
    <div className="space-y-6">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h2 className="text-xl font-semibold">Amendments</h2>
        <div className="flex gap-3">
          <Link
            to={`/trusts/${trustId}`}
            className="rounded-md border border-gray-300 px-4 py-2 hover:bg-gray-100 dark:border-gray-600 dark:hover:bg-gray-700"
          >
            Back to Trust
          </Link>
          <Link
            ref={newLink}
            to={`/trust/${trustId}/amendments/new`}
            className="rounded-md bg-blue-600 px-4 py-2 font-medium text-white hover:bg-blue-700"
          >
            New Amendment
          </Link>
        </div>
      </div>

      {amendments.length === 0 ? (
        <p className="rounded-lg bg-white p-8 text-center text-gray-600 shadow dark:bg-gray-800 dark:text-gray-400">
          No amendments yet. Create your first amendment.
        </p>
      ) : (
        <ul className="space-y-4">
          {amendments.map((amendment) => (
            <li
              key={amendment.id}
              className="flex items-start justify-between gap-4 rounded-lg bg-white p-5 shadow dark:bg-gray-800"
            >
              <div className="min-w-0">
                <h3 className="text-lg font-semibold">{amendment.name}</h3>
                {amendment.description && (
                  <p className="mt-1 text-gray-700 dark:text-gray-300">{amendment.description}</p>
                )}
                <p className="mt-2 flex flex-wrap gap-x-4 text-sm text-gray-600 dark:text-gray-400">
                  <span>Status: {amendment.status}</span>
                  {amendment.effective_date && <span>Effective: {amendment.effective_date}</span>}
                  <span>Created: {new Date(amendment.created_at).toLocaleDateString()}</span>
                </p>
              </div>
              <div className="flex shrink-0 gap-2">
                <Link
                  to={`/trust/${trustId}/amendments/${amendment.id}`}
                  aria-label={`View ${amendment.name}`}
                  data-amendment-view={amendment.id}
                  className="rounded-md bg-blue-600 px-3 py-2 text-sm font-medium text-white hover:bg-blue-700"
                >
                  View
                </Link>
                <button
                  type="button"
                  onClick={() => setPendingDelete(amendment)}
                  aria-label={`Delete ${amendment.name}`}
                  className="rounded-md bg-red-600 px-3 py-2 text-sm font-medium text-white hover:bg-red-700"
                >
                  Delete
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}

      {pendingDelete && (
        <ConfirmDialog
          message="Delete this amendment?"
          onConfirm={confirmDelete}
          onCancel={() => setPendingDelete(null)}
        />
      )}
    </div>
  );
}
