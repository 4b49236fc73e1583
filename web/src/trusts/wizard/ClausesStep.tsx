import { TrustDocumentPanel } from "../../terms/TrustDocumentPanel";

interface ClausesStepProps {
  trustId: string;
  onComplete: () => void;
}

/** Step 3 works on the stored trust: its terms, then the way out. */
export function ClausesStep({ trustId, onComplete }: ClausesStepProps) {
  return (
    <div className="space-y-6">
      <p className="rounded-lg border border-blue-200 bg-blue-50 p-4 text-blue-900 dark:border-blue-800 dark:bg-blue-900/30 dark:text-blue-100">
        Customize the clauses that will be included in your trust document, then save and complete.
      </p>
      <TrustDocumentPanel trustId={trustId} showSections={{ documentEditor: true }} />
      <div className="flex justify-end">
        <button
          type="button"
          onClick={onComplete}
          className="rounded-md bg-green-700 px-6 py-2 font-medium text-white hover:bg-green-800"
        >
          Save &amp; Complete Trust
        </button>
      </div>
    </div>
  );
}
