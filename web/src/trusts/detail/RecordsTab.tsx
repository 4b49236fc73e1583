// One kind's tab of the detail page: the list of its records, the add/edit form and the
// confirmation of a delete.
import { useCallback, useState } from "react";
import { useAppStore } from "../../core/appStore";
import type { RecordLists } from "../../core/types";
import { ConfirmDialog } from "../../shared/ConfirmDialog";
import { useDraft } from "../../shared/drafts";
import { failureText } from "../EntityForm";
import type { EntityRecord, EntityTab } from "../entityTabs";
import { KINDS } from "../kinds";
import { EntityList, type FormState } from "./EntityList";

const CLOSED_FORM: FormState = { open: false, editing: null, generation: 0 };

/** The form shut, keeping its generation. */
const closed = (f: FormState): FormState => ({ open: false, editing: null, generation: f.generation });
/** The form opened anew (for a new record when `editing` is null), so it starts from fresh values. */
const opened = (f: FormState, editing: EntityRecord | null): FormState => ({
  open: true,
  editing,
  generation: f.generation + 1,
});

export interface RecordsTabProps {
  tab: EntityTab;
  trustId: string;
  lists: RecordLists;
  error: string | null;
  setError: (text: string) => void;
  allocationNames: Readonly<Record<string, string>>;
  onLinksChanged: () => void;
}

/** Mounted anew for each trust and each choice of a tab, so the form starts shut. */
export function RecordsTab({ tab, trustId, lists, error, setError, allocationNames, onLinksChanged }: RecordsTabProps) {
  const deleteEntity = useAppStore((s) => s.deleteEntity);
  // The open form is kept across the app lock.
  const [form, setForm] = useDraft<FormState>(`trust-page:${trustId}:form`, CLOSED_FORM);
  const [pendingDelete, setPendingDelete] = useState<EntityRecord | null>(null);
  // After a confirmed delete: the record whose card takes the focus (null: the list's Add
  // button), once the dialog has gone.
  const [focusAfterDelete, setFocusAfterDelete] = useState<{ next: string | null } | null>(null);

  const closeForm = useCallback(() => setForm(closed), [setForm]);
  const openAdd = useCallback(() => setForm((f) => opened(f, null)), [setForm]);
  const openEdit = useCallback((record: EntityRecord) => setForm((f) => opened(f, record)), [setForm]);

  // The dialog stays (its button shut) until the delete has been answered.
  async function confirmDelete() {
    const record = pendingDelete;
    if (!record) return;
    const records: EntityRecord[] = lists[tab];
    const index = records.findIndex((r) => r.id === record.id);
    const next = index >= 0 ? (records[index + 1] ?? null) : null;
    try {
      await deleteEntity(KINDS[tab].entityType, record.id, trustId);
      setFocusAfterDelete({ next: next?.id ?? null });
      // A form still editing the deleted record could only fail on Update.
      setForm((f) => (f.editing?.id === record.id ? closed(f) : f));
    } catch (failure) {
      setError(failureText(failure, "Failed to delete"));
    } finally {
      setPendingDelete(null);
    }
  }

  return (
    <>
      <EntityList
        tab={tab}
        trustId={trustId}
        records={lists[tab]}
        beneficiaries={lists.beneficiaries}
        trustees={lists.trustees}
        error={error}
        setError={setError}
        allocationNames={allocationNames}
        form={form}
        onAdd={openAdd}
        onEdit={openEdit}
        onCloseForm={closeForm}
        onDelete={setPendingDelete}
        onLinksChanged={onLinksChanged}
        focusAfterDelete={focusAfterDelete}
      />
      {pendingDelete && (
        <ConfirmDialog
          message="Are you sure you want to delete this item?"
          onConfirm={confirmDelete}
          onCancel={() => setPendingDelete(null)}
        />
      )}
    </>
  );
}
