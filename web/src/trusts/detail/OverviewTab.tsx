// The first view of the page: the trust's own data, counts and the start of its terms.
import type { RecordLists, Trust } from "../../core/types";
import { trustTypeLabel } from "../../core/trustTypes";
import { ENTITY_TABS, KINDS } from "../kinds";
import { ErrorBox } from "./ErrorBox";
import { formatCalendarDay, formatLocalDate } from "./mask";

const TERMS_SUMMARY_LENGTH = 500;

function InfoCard({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <section className="rounded-lg border border-gray-200 bg-white p-4 shadow-sm dark:border-gray-700 dark:bg-gray-800">
      <h3 className="text-sm font-medium text-gray-500 dark:text-gray-400">{title}</h3>
      <div className="mt-1 text-lg">{children}</div>
    </section>
  );
}

interface OverviewTabProps {
  trust: Trust;
  entities: RecordLists;
  error: string | null;
  onToggleDraft: () => void;
  onViewTerms: () => void;
}

export function OverviewTab({ trust, entities, error, onToggleDraft, onViewTerms }: OverviewTabProps) {
  const effective = formatCalendarDay(trust.effective_date);
  const terms = trust.terms ?? "";
  const stats: [string, number][] = ENTITY_TABS.filter((tab) => KINDS[tab].list.onOverview).map((tab) => [
    KINDS[tab].list.title,
    entities[tab].length,
  ]);
  return (
    <div>
      <ErrorBox text={error} />
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        <InfoCard title="Trust Name">{trust.name}</InfoCard>
        <InfoCard title="Trust Type">{trustTypeLabel(trust.type)}</InfoCard>
        <InfoCard title="State">{trust.state || "Not specified"}</InfoCard>
        <InfoCard title="Status">
          <div className="flex items-center gap-3">
            <span>{trust.is_draft ? "Draft" : "Active"}</span>
            <button
              type="button"
              onClick={onToggleDraft}
              className="rounded-md border border-gray-300 px-2 py-1 text-sm hover:bg-gray-100 dark:border-gray-600 dark:hover:bg-gray-700"
            >
              {trust.is_draft ? "Activate" : "Mark Draft"}
            </button>
          </div>
        </InfoCard>
        <InfoCard title="Created">{formatLocalDate(trust.created_at)}</InfoCard>
        <InfoCard title="Last Updated">{formatLocalDate(trust.updated_at)}</InfoCard>
        <InfoCard title="Effective Date">
          {effective ?? <span className="text-gray-400 dark:text-gray-500">Not set</span>}
        </InfoCard>
      </div>

      <section className="mt-6 rounded-lg border border-gray-200 bg-white p-4 shadow-sm dark:border-gray-700 dark:bg-gray-800">
        <h3 className="mb-3 text-lg font-semibold">Quick Stats</h3>
        <dl className="grid grid-cols-2 gap-4 sm:grid-cols-3 lg:grid-cols-6">
          {stats.map(([label, count]) => (
            <div key={label}>
              <dt className="text-sm text-gray-500 dark:text-gray-400">{label}</dt>
              <dd className="text-2xl font-semibold">{count}</dd>
            </div>
          ))}
        </dl>
      </section>

      <section className="mt-6 rounded-lg border border-gray-200 bg-white p-4 shadow-sm dark:border-gray-700 dark:bg-gray-800">
        <div className="mb-3 flex items-center justify-between">
          <h3 className="text-lg font-semibold">Terms Summary</h3>
          <button
            type="button"
            onClick={onViewTerms}
            className="rounded-md bg-blue-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-blue-700"
          >
            View Full Terms
          </button>
        </div>
        <p className="whitespace-pre-wrap text-sm text-gray-700 dark:text-gray-300">
          {terms
            ? terms.length > TERMS_SUMMARY_LENGTH
              ? `${terms.slice(0, TERMS_SUMMARY_LENGTH)}...`
              : terms
            : 'No terms generated yet. Click "View Full Terms" to generate and view the complete trust document.'}
        </p>
      </section>
    </div>
  );
}
