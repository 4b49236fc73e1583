import { useCallback, useEffect, useRef, useState } from "react";
import { commands } from "../core/commands";
import type { AuditLogEntry } from "../core/types";
import { BUTTON_CLASS, Card, INPUT_CLASS } from "./parts";

const SHOWN_ROWS = 50;

const BADGE_CLASSES: Record<string, string> = {
  unlock_success: "bg-green-100 text-green-800 dark:bg-green-900/40 dark:text-green-300",
  unlock_failed: "bg-red-100 text-red-800 dark:bg-red-900/40 dark:text-red-300",
  passphrase_change: "bg-yellow-100 text-yellow-800 dark:bg-yellow-900/40 dark:text-yellow-300",
  export: "bg-blue-100 text-blue-800 dark:bg-blue-900/40 dark:text-blue-300",
};
const OTHER_BADGE = "bg-gray-100 text-gray-800 dark:bg-gray-700 dark:text-gray-300";

/** The entries whose action, entity type or details hold the filter, ignoring case; at most 50. */
export function filterAuditLogs(entries: AuditLogEntry[], filter: string): AuditLogEntry[] {
  const needle = filter.toLowerCase();
  const matching =
    needle === ""
      ? entries
      : entries.filter((entry) =>
          [entry.action, entry.entity_type, entry.details].some((field) =>
            (field ?? "").toLowerCase().includes(needle),
          ),
        );
  return matching.slice(0, SHOWN_ROWS);
}

function localTime(timestamp: string): string {
  const date = new Date(timestamp);
  return Number.isNaN(date.getTime()) ? timestamp : date.toLocaleString();
}

export function AuditLogCard() {
  const [entries, setEntries] = useState<AuditLogEntry[]>([]);
  const [filter, setFilter] = useState("");
  const [loading, setLoading] = useState(false);
  // Only the newest request's reply is kept when loads overlap.
  const request = useRef(0);

  const load = useCallback(async () => {
    const mine = ++request.current;
    setLoading(true);
    try {
      const reply = await commands.getAuditLogs(null, 100);
      if (mine === request.current) setEntries(reply);
    } catch (error) {
      console.error("Failed to load audit logs:", error);
    } finally {
      if (mine === request.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const shown = filterAuditLogs(entries, filter);

  return (
    <Card title="Audit Log">
      <div className="mb-3 flex gap-3">
        <input
          type="search"
          aria-label="Filter logs..."
          placeholder="Filter logs..."
          value={filter}
          onChange={(event) => setFilter(event.target.value)}
          className={INPUT_CLASS}
        />
        {/* Never squeezed by the filter field into two lines of half a word each. */}
        <button type="button" onClick={() => void load()} className={`${BUTTON_CLASS} shrink-0 whitespace-nowrap`}>
          Refresh
        </button>
      </div>
      {/* A Tab stop of its own, so that the entries below its fold can be scrolled to by keys. */}
      <div
        tabIndex={0}
        role="region"
        aria-label="Audit log entries"
        className="max-h-64 overflow-y-auto rounded-md border border-gray-200 focus:outline-none focus-visible:ring-2 focus-visible:ring-blue-500 dark:border-gray-700"
      >
        {loading ? (
          <p className="p-4 text-center text-sm text-gray-500 dark:text-gray-400">Loading...</p>
        ) : shown.length === 0 ? (
          <p className="p-4 text-center text-sm text-gray-500 dark:text-gray-400">No audit logs found</p>
        ) : (
          // Time and Action take the width of their texts, whatever the text size; Details the
          // rest, cut to one line.
          <table className="w-full text-left text-sm">
            <thead className="sticky top-0 bg-gray-50 text-xs text-gray-500 dark:bg-gray-900 dark:text-gray-400">
              <tr>
                <th scope="col" className="w-px px-3 py-2 whitespace-nowrap">
                  Time
                </th>
                <th scope="col" className="w-px px-3 py-2 whitespace-nowrap">
                  Action
                </th>
                <th scope="col" className="px-3 py-2">
                  Details
                </th>
              </tr>
            </thead>
            <tbody className="divide-y divide-gray-200 dark:divide-gray-700">
              {shown.map((entry) => (
                <tr key={entry.id}>
                  <td className="px-3 py-2 whitespace-nowrap text-gray-600 dark:text-gray-400">
                    {localTime(entry.timestamp)}
                  </td>
                  <td className="px-3 py-2 whitespace-nowrap">
                    <span
                      className={`inline-block rounded px-2 py-0.5 text-xs font-medium ${
                        BADGE_CLASSES[entry.action] ?? OTHER_BADGE
                      }`}
                    >
                      {entry.action}
                    </span>
                  </td>
                  <td
                    className="w-full max-w-0 truncate px-3 py-2 text-gray-700 dark:text-gray-300"
                    title={entry.details ?? ""}
                  >
                    {entry.details}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
    </Card>
  );
}
