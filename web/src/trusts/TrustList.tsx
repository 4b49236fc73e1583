import { memo, useCallback, useEffect, useId, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { useAppStore } from "../core/appStore";
import { trustTypeLabel } from "../core/trustTypes";
import type { Trust } from "../core/types";
import { ConfirmDialog } from "../shared/ConfirmDialog";
import { localDateText } from "../shared/localDate";

export type SortKey = "name" | "type" | "updated_at";
export type SortDirection = "asc" | "desc";

const SORT_BUTTONS: { key: SortKey; label: string }[] = [
  { key: "name", label: "Name" },
  { key: "type", label: "Type" },
  { key: "updated_at", label: "Date" },
];

// One collator for every comparison: the same order as localeCompare() without its lookups.
let collator: Intl.Collator | undefined;
function compareText(a: string, b: string): number {
  collator ??= new Intl.Collator();
  return collator.compare(a, b);
}

/** The trusts in the order of a sort; a search or type filter keeps that order. */
export function sortTrusts(trusts: readonly Trust[], key: SortKey, direction: SortDirection): Trust[] {
  const sign = direction === "asc" ? 1 : -1;
  if (key === "updated_at") {
    // Each stamp parsed once, not twice per comparison.
    const times = new Map(trusts.map((t) => [t, new Date(t.updated_at).getTime()]));
    return [...trusts].sort((a, b) => sign * (times.get(a)! - times.get(b)!));
  }
  const text = key === "name" ? (t: Trust) => t.name ?? "" : (t: Trust) => t.type ?? "";
  // Array.prototype.sort is stable, so ties keep the list's order.
  return [...trusts].sort((a, b) => sign * compareText(text(a), text(b)));
}

/** The sorted trusts that a search and a type filter let through, in the same order. */
export function filterTrusts(sorted: readonly Trust[], search: string, typeFilter: string): Trust[] {
  const needle = search.toLowerCase();
  return sorted.filter(
    (t) => (!needle || (t.name ?? "").toLowerCase().includes(needle)) && (!typeFilter || t.type === typeFilter),
  );
}

/** The trusts shown for a search, a type filter and a sort; pure, so the list can memoise it. */
export function shownTrusts(
  trusts: readonly Trust[],
  search: string,
  typeFilter: string,
  key: SortKey,
  direction: SortDirection,
): Trust[] {
  return filterTrusts(sortTrusts(trusts, key, direction), search, typeFilter);
}

function shownCountText(count: number): string {
  return count === 1 ? "1 trust shown" : `${count} trusts shown`;
}

function localDate(timestamp: string): string {
  return localDateText(new Date(timestamp));
}

interface TrustCardProps {
  trust: Trust;
  onView: (id: string) => void;
  onDelete: (trust: Trust) => void;
}

// Memoised: a search keystroke redraws only the grid's membership, not every unchanged card.
const TrustCard = memo(function TrustCard({ trust, onView, onDelete }: TrustCardProps) {
  // Every card has a "View" and a "Delete": their names say which trust they act on.
  return (
    <li data-trust-id={trust.id} className="flex flex-col rounded-lg bg-white p-5 shadow dark:bg-gray-800">
      <div className="mb-3 flex items-start justify-between gap-2">
        <h3 className="min-w-0 text-lg font-semibold">{trust.name}</h3>
        <div className="flex shrink-0 gap-1 text-xs font-medium">
          {trust.terms_notarized === true && (
            <span className="rounded-full bg-green-100 px-2 py-1 text-green-800 dark:bg-green-900/40 dark:text-green-300">
              ✓ Notarized
            </span>
          )}
          {trust.is_draft ? (
            <span className="rounded-full bg-yellow-100 px-2 py-1 text-yellow-800 dark:bg-yellow-900/40 dark:text-yellow-300">
              Draft
            </span>
          ) : (
            <span className="rounded-full bg-green-100 px-2 py-1 text-green-800 dark:bg-green-900/40 dark:text-green-300">
              Active
            </span>
          )}
        </div>
      </div>
      <dl className="mb-4 space-y-1 text-sm text-gray-600 dark:text-gray-400">
        <div>
          <dt className="inline">Type: </dt>
          <dd className="inline">{trustTypeLabel(trust.type)}</dd>
        </div>
        <div>
          <dt className="inline">State: </dt>
          <dd className="inline">{trust.state || "Not specified"}</dd>
        </div>
        <div>
          <dt className="inline">Updated: </dt>
          <dd className="inline">{localDate(trust.updated_at)}</dd>
        </div>
      </dl>
      <div className="mt-auto flex gap-2">
        <button
          type="button"
          onClick={() => onView(trust.id)}
          aria-label={`View ${trust.name}`}
          className="flex-1 rounded-md bg-blue-600 px-3 py-2 text-sm font-medium text-white hover:bg-blue-700"
        >
          View
        </button>
        <button
          type="button"
          onClick={() => onDelete(trust)}
          aria-label={`Delete ${trust.name}`}
          className="rounded-md bg-red-600 px-3 py-2 text-sm font-medium text-white hover:bg-red-700"
        >
          Delete
        </button>
      </div>
    </li>
  );
});

export function TrustList() {
  const trusts = useAppStore((s) => s.trusts);
  const isLoading = useAppStore((s) => s.isLoading);
  const fetchTrusts = useAppStore((s) => s.fetchTrusts);
  const deleteTrust = useAppStore((s) => s.deleteTrust);
  const navigate = useNavigate();
  const searchId = useId();
  const typeId = useId();

  const [pendingDelete, setPendingDelete] = useState<{ id: string; name: string } | null>(null);
  const [search, setSearch] = useState("");
  const [typeFilter, setTypeFilter] = useState("");
  const [sortKey, setSortKey] = useState<SortKey>("updated_at");
  const [direction, setDirection] = useState<SortDirection>("desc");
  const newTrustButton = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLUListElement>(null);
  // Where the focus goes once a confirmed delete has redrawn the list: the next card (by id),
  // or the "+ New Trust" button when none follows.
  const focusAfterDelete = useRef<{ next: string | null } | null>(null);

  useEffect(() => {
    void fetchTrusts();
  }, [fetchTrusts]);

  // Computed from the store's list: typing never goes back to the native half. The sort is
  // kept across keystrokes, so a keystroke only filters.
  const presentTypes = useMemo(
    () => [...new Set(trusts.map((t) => t.type).filter((type): type is string => !!type))].sort(),
    [trusts],
  );
  // A filter on a type no trust has any more (its last trust was deleted) shows and applies
  // "All types", so the drop-down always reads what the list shows.
  const appliedType = presentTypes.includes(typeFilter) ? typeFilter : "";
  useEffect(() => {
    if (!isLoading && typeFilter !== appliedType) setTypeFilter(appliedType);
  }, [isLoading, typeFilter, appliedType]);
  const sorted = useMemo(() => sortTrusts(trusts, sortKey, direction), [trusts, sortKey, direction]);
  const shown = useMemo(() => filterTrusts(sorted, search, appliedType), [sorted, search, appliedType]);

  useEffect(() => {
    const target = focusAfterDelete.current;
    // After the dialog has gone, which gives the focus back to where it was (the deleted card).
    if (!target || isLoading || pendingDelete) return;
    focusAfterDelete.current = null;
    const next = target.next
      ? list.current?.querySelector<HTMLElement>(`li[data-trust-id="${CSS.escape(target.next)}"] button`)
      : null;
    (next ?? newTrustButton.current)?.focus();
  });

  const onView = useCallback((id: string) => navigate(`/trusts/${id}`), [navigate]);
  const onDelete = useCallback((trust: Trust) => setPendingDelete({ id: trust.id, name: trust.name }), []);

  const pressSort = (key: SortKey) => {
    if (key === sortKey) {
      setDirection((d) => (d === "asc" ? "desc" : "asc"));
    } else {
      setSortKey(key);
      setDirection("asc");
    }
  };

  // The dialog stays (its button shut) until the trust is gone, so a second press sends nothing.
  const confirmDelete = async () => {
    if (!pendingDelete) return;
    const index = shown.findIndex((t) => t.id === pendingDelete.id);
    const next = index >= 0 ? (shown[index + 1] ?? null) : null;
    focusAfterDelete.current = { next: next?.id ?? null };
    await deleteTrust(pendingDelete.id);
    setPendingDelete(null);
  };

  if (isLoading) {
    return <p className="py-12 text-center text-gray-500 dark:text-gray-400">Loading...</p>;
  }

  return (
    <div className="space-y-6">
      <div className="flex items-center justify-between">
        <h2 className="text-xl font-semibold">All Trusts</h2>
        <button
          ref={newTrustButton}
          type="button"
          onClick={() => navigate("/trusts/new")}
          className="rounded-md bg-blue-600 px-4 py-2 font-medium text-white hover:bg-blue-700"
        >
          + New Trust
        </button>
      </div>

      {trusts.length > 0 && (
        <div className="flex flex-wrap items-center gap-3">
          <label htmlFor={searchId} className="sr-only">
            Search by name...
          </label>
          <input
            id={searchId}
            type="search"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            placeholder="Search by name..."
            className="min-w-48 flex-1 rounded-md border border-gray-300 bg-white px-3 py-2 dark:border-gray-600 dark:bg-gray-800"
          />
          <label htmlFor={typeId} className="sr-only">
            Trust type
          </label>
          <select
            id={typeId}
            value={appliedType}
            onChange={(e) => setTypeFilter(e.target.value)}
            className="rounded-md border border-gray-300 bg-white px-3 py-2 dark:border-gray-600 dark:bg-gray-800"
          >
            <option value="">All types</option>
            {presentTypes.map((type) => (
              <option key={type} value={type}>
                {trustTypeLabel(type)}
              </option>
            ))}
          </select>
          <div className="flex items-center gap-1" role="group" aria-label="Sort">
            <span className="mr-1 text-sm text-gray-600 dark:text-gray-400">Sort:</span>
            {SORT_BUTTONS.map(({ key, label }) => {
              const active = key === sortKey;
              return (
                <button
                  key={key}
                  type="button"
                  aria-pressed={active}
                  onClick={() => pressSort(key)}
                  className={`rounded-md px-3 py-2 text-sm ${
                    active
                      ? "bg-blue-600 text-white"
                      : "bg-white text-gray-700 hover:bg-gray-100 dark:bg-gray-800 dark:text-gray-300 dark:hover:bg-gray-700"
                  }`}
                >
                  {label}
                  {active && (direction === "asc" ? " ↑" : " ↓")}
                </button>
              );
            })}
          </div>
        </div>
      )}

      {trusts.length === 0 ? (
        <div className="rounded-lg bg-white p-12 text-center shadow dark:bg-gray-800">
          <p className="mb-4 text-lg text-gray-600 dark:text-gray-400">No trusts yet</p>
          <button
            type="button"
            onClick={() => navigate("/trusts/new")}
            className="rounded-md bg-blue-600 px-4 py-2 font-medium text-white hover:bg-blue-700"
          >
            Create Your First Trust
          </button>
        </div>
      ) : (
        <div>
          {/* Drawn once with the list, so that a screen reader reads out each change of what a
              search or filter leaves: the number shown (for it alone) or the no-match text. */}
          <div role="status" aria-live="polite">
            {shown.length === 0 ? (
              <div className="rounded-lg bg-white p-12 text-center shadow dark:bg-gray-800">
                <p className="text-gray-600 dark:text-gray-400">No trusts match your search</p>
              </div>
            ) : (
              <p className="sr-only">{shownCountText(shown.length)}</p>
            )}
          </div>
          {shown.length > 0 && (
            <ul ref={list} className="grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-3">
              {shown.map((trust) => (
                <TrustCard key={trust.id} trust={trust} onView={onView} onDelete={onDelete} />
              ))}
            </ul>
          )}
        </div>
      )}

      {pendingDelete && (
        <ConfirmDialog
          message={`Are you sure you want to delete "${pendingDelete.name}"?`}
          onConfirm={confirmDelete}
          onCancel={() => setPendingDelete(null)}
        />
      )}
    </div>
  );
}
