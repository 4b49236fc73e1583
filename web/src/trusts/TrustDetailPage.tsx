// Everything about one trust: overview, one list per kind of record, terms and tax ID.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { AppLayout } from "../shared/layout/AppLayout";
import { useAppStore } from "../core/appStore";
import { commands } from "../core/commands";
import { emptyRecordLists, type RecordLists } from "../core/types";
import { useDraft } from "../shared/drafts";
import { useSingleFlight } from "../shared/useSingleFlight";
import { TermsTab } from "../terms/TermsTab";
import { OverviewTab } from "./detail/OverviewTab";
import { RecordsTab } from "./detail/RecordsTab";
import { TabCards, type DetailView, type TabCard } from "./detail/TabCards";
import { CLOSED_TAX_ID_EDITOR, TaxIdTab, type TaxIdEditorState } from "./detail/TaxIdTab";
import { createRevealedValues, RevealedValuesContext } from "./detail/revealedValues";
import { useAllocationNames } from "./detail/useAllocationNames";
import { ENTITY_TABS, isEntityTab, KINDS } from "./kinds";

const NO_LISTS: RecordLists = emptyRecordLists();

export function TrustDetailPage() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const currentTrust = useAppStore((s) => s.currentTrust);
  const currentEntities = useAppStore((s) => s.currentEntities);
  const missingTrustId = useAppStore((s) => s.missingTrustId);
  const fetchTrust = useAppStore((s) => s.fetchTrust);
  const fetchEntities = useAppStore((s) => s.fetchEntities);
  const updateTrust = useAppStore((s) => s.updateTrust);

  // The view and the tax ID editor are kept across the app lock (a kind's tab keeps its open
  // form); revealed values are masked again.
  const [view, setView, restored] = useDraft<DetailView>(`trust-page:${id}:view`, "overview");
  // Counts the choices of a view: a kind's tab chosen (again) starts with its form shut.
  const [choice, setChoice] = useState(0);
  const [error, setErrorText] = useState<string | null>(null);
  // Shared by the kinds' tabs: a value revealed stays so while the page shows the trust.
  const [revealed] = useState(createRevealedValues);
  const [taxId, setTaxId] = useState<string | null>(null);
  const [taxEditor, setTaxEditor] = useDraft<TaxIdEditorState>(`trust-page:${id}:tax-editor`, CLOSED_TAX_ID_EDITOR);
  const [amendmentCount, setAmendmentCount] = useState(0);
  const [linksRefresh, setLinksRefresh] = useState(0);
  // The button flips the status it shows: a press before the trust is read back would send the
  // same status again, so it is let go unsent (the button stays enabled, keeping the focus).
  const statusWrite = useSingleFlight();

  // The trust whose state the page shows: none yet, or the one whose drafts came back.
  const shownTrust = useRef<string | null>(restored ? id : null);

  // Opening the page (or another trust) starts from a masked, empty state; coming back after
  // an unlock starts from what was kept.
  useEffect(() => {
    let current = true;
    if (shownTrust.current !== id) {
      setView("overview");
      setTaxEditor(CLOSED_TAX_ID_EDITOR);
    }
    shownTrust.current = id;
    setTaxEditor((editor) => ({ ...editor, saving: false, revealed: false }));
    setErrorText(null);
    revealed.getState().clear();
    setTaxId(null);
    setAmendmentCount(0);
    void fetchTrust(id);
    void fetchEntities(id);
    commands
      .getTrustTaxId(id)
      .then((value) => {
        if (current) setTaxId(value ?? null);
      })
      .catch((failure) => console.error("Failed to fetch tax ID:", failure));
    commands
      .getAmendmentCount(id)
      .then((count) => {
        if (current && typeof count === "number") setAmendmentCount(count);
      })
      .catch(() => {
        // The card keeps showing 0.
      });
    return () => {
      current = false;
    };
  }, [id, fetchTrust, fetchEntities, revealed, setView, setTaxEditor]);

  const trust = currentTrust && currentTrust.id === id ? currentTrust : null;
  const lists: RecordLists =
    currentEntities && (!currentEntities.trust || currentEntities.trust.id === id) ? currentEntities : NO_LISTS;

  const allocationNames = useAllocationNames(lists.assets, lists.beneficiaries, linksRefresh);

  const setError = useCallback((text: string) => setErrorText(text), []);
  const linksChanged = useCallback(() => setLinksRefresh((n) => n + 1), []);

  const cards: TabCard[] = useMemo(
    () => [
      ...ENTITY_TABS.map((tab) => ({
        key: tab,
        icon: KINDS[tab].list.icon,
        title: KINDS[tab].list.title,
        count: lists[tab].length,
      })),
      { key: "terms", icon: "📄", title: "Terms", count: trust?.terms ? 1 : 0 },
      { key: "amendments", icon: "📋", title: "Amendments", count: amendmentCount },
      { key: "tax_id", icon: "🔢", title: "Tax ID", count: taxId ? 1 : 0 },
    ],
    [lists, trust?.terms, amendmentCount, taxId],
  );

  if (!trust && missingTrustId === id) {
    return (
      <AppLayout title="Trust not found">
        <p className="mb-4 text-gray-700 dark:text-gray-300">This trust does not exist or has been deleted.</p>
        <button
          type="button"
          onClick={() => navigate("/trusts")}
          className="rounded-md bg-blue-600 px-4 py-2 font-medium text-white hover:bg-blue-700"
        >
          Back to Trusts
        </button>
      </AppLayout>
    );
  }

  if (!trust) {
    return (
      <AppLayout title="Loading...">
        <p className="text-gray-500 dark:text-gray-400">Loading trust...</p>
      </AppLayout>
    );
  }

  const selectView = (next: DetailView) => {
    setView(next);
    setChoice((n) => n + 1);
  };

  const toggleDraft = () =>
    statusWrite.run(async () => {
      if (!trust) return;
      await updateTrust(trust.id, { is_draft: !trust.is_draft });
      await fetchTrust(trust.id);
    });

  return (
    <AppLayout title={trust.name}>
      <div className="mb-6 flex min-w-0 items-start justify-between gap-4">
        <TabCards cards={cards} active={view} amendmentsPath={`/trust/${trust.id}/amendments`} onSelect={selectView} />
        <button
          type="button"
          onClick={() => navigate("/trusts")}
          className="shrink-0 rounded-md border border-gray-300 px-4 py-2 hover:bg-gray-100 dark:border-gray-600 dark:hover:bg-gray-700"
        >
          Back
        </button>
      </div>

      {view === "overview" && (
        <OverviewTab
          trust={trust}
          entities={lists}
          error={error}
          onToggleDraft={() => void toggleDraft()}
          onViewTerms={() => selectView("terms")}
        />
      )}

      {isEntityTab(view) && (
        <RevealedValuesContext value={revealed}>
          <RecordsTab
            key={`${trust.id}:${choice}`}
            tab={view}
            trustId={trust.id}
            lists={lists}
            error={error}
            setError={setError}
            allocationNames={allocationNames}
            onLinksChanged={linksChanged}
          />
        </RevealedValuesContext>
      )}

      {view === "terms" && <TermsTab trust={trust} onTrustChanged={() => void fetchTrust(trust.id)} />}

      {view === "tax_id" && (
        <TaxIdTab
          trust={trust}
          taxId={taxId}
          onTaxIdChanged={setTaxId}
          editor={taxEditor}
          setEditor={setTaxEditor}
          error={error}
          setError={setError}
          refetchTrust={async () => {
            await fetchTrust(trust.id);
            return useAppStore.getState().currentTrust;
          }}
        />
      )}
    </AppLayout>
  );
}
