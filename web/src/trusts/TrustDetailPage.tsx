// Everything about one trust: overview, one list per kind of record, terms and tax ID.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { AppLayout } from "../shared/layout/AppLayout";
import { useAppStore } from "../core/appStore";
import { commands } from "../core/commands";
import type { EntityResponse } from "../core/types";
import { ConfirmDialog } from "../shared/ConfirmDialog";
import { useDraft } from "../shared/drafts";
import { useSingleFlight } from "../shared/useSingleFlight";
import { TermsTab } from "../terms/TermsTab";
import { EntityList, type FormState } from "./detail/EntityList";
import { OverviewTab } from "./detail/OverviewTab";
import { TabCards, type DetailView, type TabCard } from "./detail/TabCards";
import { CLOSED_TAX_ID_EDITOR, TaxIdTab, type TaxIdEditorState } from "./detail/TaxIdTab";
import { createRevealedValues, RevealedValuesContext } from "./detail/revealedValues";
import { useAllocationNames } from "./detail/useAllocationNames";
import type { EntityRecord, EntityTab } from "./entityTabs";
import { ENTITY_TABS, isEntityTab, KINDS } from "./kinds";

type Lists = Omit<EntityResponse, "trust">;

const NO_LISTS: Lists = {
  beneficiaries: [],
  trustees: [],
  grantors: [],
  representatives: [],
  trust_protectors: [],
  assets: [],
  documents: [],
  meeting_minutes: [],
};

const CLOSED_FORM: FormState = { open: false, editing: null, generation: 0 };

/** The form shut, keeping its generation. */
const closed = (f: FormState): FormState => ({ open: false, editing: null, generation: f.generation });
/** The form opened anew (for a new record when `editing` is null), so it starts from fresh values. */
const opened = (f: FormState, editing: EntityRecord | null): FormState => ({
  open: true,
  editing,
  generation: f.generation + 1,
});

export function TrustDetailPage() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const currentTrust = useAppStore((s) => s.currentTrust);
  const currentEntities = useAppStore((s) => s.currentEntities);
  const missingTrustId = useAppStore((s) => s.missingTrustId);
  const fetchTrust = useAppStore((s) => s.fetchTrust);
  const fetchEntities = useAppStore((s) => s.fetchEntities);
  const updateTrust = useAppStore((s) => s.updateTrust);
  const deleteEntity = useAppStore((s) => s.deleteEntity);

  // The view, the open form and the tax ID editor are kept across the app lock; revealed
  // values are masked again.
  const [view, setView, restored] = useDraft<DetailView>(`trust-page:${id}:view`, "overview");
  const [form, setForm] = useDraft<FormState>(`trust-page:${id}:form`, CLOSED_FORM);
  const [error, setErrorText] = useState<string | null>(null);
  const [pendingDelete, setPendingDelete] = useState<{ tab: EntityTab; record: EntityRecord } | null>(null);
  const [revealed] = useState(createRevealedValues);
  const [taxId, setTaxId] = useState<string | null>(null);
  const [taxEditor, setTaxEditor] = useDraft<TaxIdEditorState>(`trust-page:${id}:tax-editor`, CLOSED_TAX_ID_EDITOR);
  const [amendmentCount, setAmendmentCount] = useState(0);
  const [linksRefresh, setLinksRefresh] = useState(0);
  // The button flips the status it shows: a press before the trust is read back would send the
  // same status again, so it is let go unsent (the button stays enabled, keeping the focus).
  const statusWrite = useSingleFlight();
  // After a confirmed delete: the record whose card takes the focus (null: the list's Add
  // button), once the dialog has gone.
  const [focusAfterDelete, setFocusAfterDelete] = useState<{ next: string | null } | null>(null);

  // The trust whose state the page shows: none yet, or the one whose drafts came back.
  const shownTrust = useRef<string | null>(restored ? id : null);

  // Opening the page (or another trust) starts from a masked, empty state; coming back after
  // an unlock starts from what was kept.
  useEffect(() => {
    let current = true;
    if (shownTrust.current !== id) {
      setView("overview");
      setForm(CLOSED_FORM);
      setTaxEditor(CLOSED_TAX_ID_EDITOR);
    }
    shownTrust.current = id;
    setTaxEditor((editor) => ({ ...editor, saving: false, revealed: false }));
    setErrorText(null);
    setPendingDelete(null);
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
  }, [id, fetchTrust, fetchEntities, revealed, setView, setForm, setTaxEditor]);

  const trust = currentTrust && currentTrust.id === id ? currentTrust : null;
  const lists: Lists =
    currentEntities && (!currentEntities.trust || currentEntities.trust.id === id) ? currentEntities : NO_LISTS;

  const allocationNames = useAllocationNames(lists.assets, lists.beneficiaries, linksRefresh);

  const setError = useCallback((text: string) => setErrorText(text), []);
  const closeForm = useCallback(() => setForm(closed), []);
  const openAdd = useCallback(() => setForm((f) => opened(f, null)), []);
  const openEdit = useCallback((record: EntityRecord) => setForm((f) => opened(f, record)), []);
  const requestDelete = useCallback(
    (record: EntityRecord) => {
      if (isEntityTab(view)) setPendingDelete({ tab: view, record });
    },
    [view],
  );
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
    closeForm();
  };

  const toggleDraft = () =>
    statusWrite.run(async () => {
      if (!trust) return;
      await updateTrust(trust.id, { is_draft: !trust.is_draft });
      await fetchTrust(trust.id);
    });

  // The dialog stays (its button shut) until the delete has been answered.
  async function confirmDelete() {
    const request = pendingDelete;
    if (!request) return;
    const records: EntityRecord[] = lists[request.tab];
    const index = records.findIndex((r) => r.id === request.record.id);
    const next = index >= 0 ? (records[index + 1] ?? null) : null;
    try {
      await deleteEntity(KINDS[request.tab].entityType, request.record.id, id);
      setFocusAfterDelete({ next: next?.id ?? null });
      // A form still editing the deleted record could only fail on Update.
      setForm((f) => (f.editing?.id === request.record.id ? closed(f) : f));
    } catch (failure) {
      const text = failure == null ? "" : String(failure);
      setErrorText(text === "" ? "Failed to delete" : text);
    } finally {
      setPendingDelete(null);
    }
  }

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
          <EntityList
            tab={view}
            trustId={trust.id}
            records={lists[view]}
            beneficiaries={lists.beneficiaries}
            trustees={lists.trustees}
            error={error}
            setError={setError}
            allocationNames={allocationNames}
            form={form}
            onAdd={openAdd}
            onEdit={openEdit}
            onCloseForm={closeForm}
            onDelete={requestDelete}
            onLinksChanged={linksChanged}
            focusAfterDelete={focusAfterDelete}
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

      {pendingDelete && (
        <ConfirmDialog
          message="Are you sure you want to delete this item?"
          onConfirm={confirmDelete}
          onCancel={() => setPendingDelete(null)}
        />
      )}
    </AppLayout>
  );
}
