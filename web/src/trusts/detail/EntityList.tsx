// One tab's list of records, with its add/edit form below the cards.
import { useCallback, useEffect, useRef } from "react";
import type { Beneficiary, Trustee } from "../../core/types";
import { EntityForm } from "../EntityForm";
import type { EntityRecord, EntityTab } from "../entityTabs";
import { KINDS } from "../kinds";
import { ErrorBox } from "./ErrorBox";
import { RecordCard } from "./RecordCard";

export interface FormState {
  open: boolean;
  editing: EntityRecord | null;
  /** Changes whenever the form is opened anew, so it starts from fresh values. */
  generation: number;
}

interface EntityListProps {
  tab: EntityTab;
  trustId: string;
  records: EntityRecord[];
  beneficiaries: Beneficiary[];
  trustees: Trustee[];
  error: string | null;
  setError: (text: string) => void;
  allocationNames: Readonly<Record<string, string>>;
  form: FormState;
  onAdd: () => void;
  onEdit: (record: EntityRecord) => void;
  onCloseForm: () => void;
  onDelete: (record: EntityRecord) => void;
  onLinksChanged: () => void;
  /** Set after a confirmed delete: the card that takes the focus, or null for the Add button. */
  focusAfterDelete?: { next: string | null } | null;
}

export function EntityList(props: EntityListProps) {
  const { tab, records, form, onAdd, onEdit, onCloseForm } = props;
  const addButton = useRef<HTMLButtonElement>(null);
  // The button that opened the form gets the focus back when the form closes by its own
  // buttons (not when a tab change abandons it).
  const opener = useRef<HTMLElement | null>(null);
  const returnFocus = useRef(false);
  const cards = useRef<HTMLDivElement>(null);

  // The deleted card had the focus: it goes to the next card's first button, else to Add.
  useEffect(() => {
    const target = props.focusAfterDelete;
    if (!target) return;
    const next = target.next
      ? cards.current?.querySelector<HTMLElement>(`[data-record-id="${CSS.escape(target.next)}"] button`)
      : null;
    (next ?? addButton.current)?.focus();
  }, [props.focusAfterDelete]);

  const openAdd = useCallback(() => {
    opener.current = null;
    onAdd();
  }, [onAdd]);
  const openEdit = useCallback(
    (record: EntityRecord) => {
      opener.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
      onEdit(record);
    },
    [onEdit],
  );
  const closeForm = useCallback(() => {
    returnFocus.current = true;
    onCloseForm();
  }, [onCloseForm]);

  useEffect(() => {
    if (form.open || !returnFocus.current) return;
    returnFocus.current = false;
    const back = opener.current?.isConnected ? opener.current : addButton.current;
    back?.focus();
  }, [form.open]);

  return (
    <div>
      <ErrorBox text={props.error} />
      {records.length === 0 ? (
        <p className="text-gray-600 dark:text-gray-400">{`No ${tab} added yet`}</p>
      ) : (
        <div ref={cards} className="grid grid-cols-1 gap-4 md:grid-cols-2">
          {records.map((record) => (
            <RecordCard
              key={record.id}
              tab={tab}
              record={record}
              trustId={props.trustId}
              allocation={props.allocationNames[record.id]}
              onEdit={openEdit}
              onDelete={props.onDelete}
            />
          ))}
        </div>
      )}
      {/* The form and the Add button swap inside their own box: were the card grid ever the
          last child, the engine would restyle every card (a stylesheet rule tests :last-child). */}
      <div>
        {form.open ? (
          <EntityForm
            key={form.generation}
            trustId={props.trustId}
            tab={tab}
            beneficiaries={props.beneficiaries}
            trustees={props.trustees}
            editing={form.editing}
            setError={props.setError}
            onClose={closeForm}
            onLinksChanged={props.onLinksChanged}
          />
        ) : (
          <button
            ref={addButton}
            type="button"
            onClick={openAdd}
            className="mt-4 rounded-md bg-blue-600 px-4 py-2 font-medium text-white hover:bg-blue-700"
          >
            {KINDS[tab].list.addLabel}
          </button>
        )}
      </div>
    </div>
  );
}
