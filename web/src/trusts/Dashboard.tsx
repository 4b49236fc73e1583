import { useEffect, useMemo } from "react";
import { Link } from "react-router";
import { useAppStore } from "../core/appStore";
import { trustTypeLabel } from "../core/trustTypes";
import { localDateText } from "../shared/localDate";

const RECENT_COUNT = 5;

function localDate(timestamp: string): string {
  return localDateText(new Date(timestamp));
}

function CountCard({ value, caption }: { value: number; caption: string }) {
  return (
    <div className="rounded-lg bg-white p-6 shadow dark:bg-gray-800">
      <p className="text-3xl font-bold">{value}</p>
      <p className="mt-1 text-gray-600 dark:text-gray-400">{caption}</p>
    </div>
  );
}

export function Dashboard() {
  const trusts = useAppStore((s) => s.trusts);
  const isLoading = useAppStore((s) => s.isLoading);
  const fetchTrusts = useAppStore((s) => s.fetchTrusts);

  useEffect(() => {
    void fetchTrusts();
  }, [fetchTrusts]);

  const drafts = useMemo(() => trusts.filter((t) => t.is_draft).length, [trusts]);

  if (isLoading) {
    return <p className="py-12 text-center text-gray-500 dark:text-gray-400">Loading...</p>;
  }

  // get_trusts lists the most recently updated first, so the head of the list is the recent set.
  const recent = trusts.slice(0, RECENT_COUNT);

  return (
    <div className="space-y-6">
      <div className="grid grid-cols-1 gap-6 md:grid-cols-3">
        <CountCard value={trusts.length} caption="Total Trusts" />
        <CountCard value={drafts} caption="Draft Trusts" />
        <CountCard value={trusts.length - drafts} caption="Active Trusts" />
      </div>

      <section className="rounded-lg bg-white p-6 shadow dark:bg-gray-800" aria-labelledby="recent-trusts">
        <h2 id="recent-trusts" className="mb-4 text-lg font-semibold">
          Recent Trusts
        </h2>
        {recent.length === 0 ? (
          <p className="text-gray-600 dark:text-gray-400">No trusts yet. Create your first trust!</p>
        ) : (
          <ul className="divide-y divide-gray-200 dark:divide-gray-700">
            {recent.map((trust) => (
              <li key={trust.id}>
                <Link
                  to={`/trusts/${trust.id}`}
                  className="block rounded-md px-2 py-3 hover:bg-gray-50 dark:hover:bg-gray-700"
                >
                  <span className="block font-bold">{trust.name}</span>
                  <span className="block text-sm text-gray-600 dark:text-gray-400">
                    {trustTypeLabel(trust.type)} • {trust.state || "No state"} • Updated {localDate(trust.updated_at)}
                  </span>
                </Link>
              </li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}
