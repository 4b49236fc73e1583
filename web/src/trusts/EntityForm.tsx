// The add and edit form of a trust's records, below the list of the page's active tab.
import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import { useAppStore } from "../core/appStore";
import { commands } from "../core/commands";
import { utcDate } from "../core/invokeCommand";
import type { Beneficiary, Trustee } from "../core/types";
import { useDraft } from "../shared/drafts";
import { fieldErrors, type FieldErrors } from "../shared/schemas";
import { useSingleFlight } from "../shared/useSingleFlight";
import type { EntityRecord, EntityTab } from "./entityTabs";
import { KindFields } from "./forms/KindFields";
import type { FieldContext, FormApi } from "./kinds/descriptor";
import { KINDS } from "./kinds";
import { checkedValues, createData, dateErrors, numberErrors, sentData, timeErrors } from "./kinds/values";

type Values = Record<string, unknown>;

export interface EntityFormProps {
  trustId: string;
  tab: EntityTab;
  beneficiaries: Beneficiary[];
  trustees: Trustee[];
  /** The record under edit; null when adding. */
  editing: EntityRecord | null;
  /** Sets the page's error text. */
  setError: (text: string) => void;
  /** Closes the form and ends editing (after Save/Update and on Cancel). */
  onClose: () => void;
  /** An asset's beneficiary links were written, so allocation names must be read again. */
  onLinksChanged?: () => void;
}

/** A failure as the user reads it: its own text, else `fallback` when it has none. */
export function failureText(error: unknown, fallback: string): string {
  const text = error == null ? "" : String(error);
  return text === "" ? fallback : text;
}

/**
 * Moves the focus to the first field in error: one marked invalid, else the first control
 * whose label is one of `labels` (in the form's order).
 */
function focusFirstInError(form: HTMLFormElement, labels: readonly string[]) {
  let target = form.querySelector<HTMLElement>('[aria-invalid="true"]');
  if (!target) {
    const label = [...form.querySelectorAll("label")].find((l) => labels.includes((l.textContent ?? "").trim()));
    target = label?.htmlFor ? document.getElementById(label.htmlFor) : null;
  }
  target?.focus();
}

export function EntityForm({
  trustId,
  tab,
  beneficiaries,
  trustees,
  editing,
  setError,
  onClose,
  onLinksChanged,
}: EntityFormProps) {
  const createEntity = useAppStore((s) => s.createEntity);
  const updateEntity = useAppStore((s) => s.updateEntity);
  const kind = KINDS[tab];
  // What is typed is kept across the app lock, with the messages shown under the fields.
  const draft = `entity-form:${trustId}:${tab}:${editing?.id ?? "new"}`;
  const [values, setValues] = useDraft<Values>(`${draft}:values`, () =>
    editing ? kind.fill(editing, utcDate()) : kind.initial(utcDate()),
  );
  const [errors, setErrors] = useDraft<FieldErrors>(`${draft}:errors`, {});
  const { busy, run } = useSingleFlight();
  const formRef = useRef<HTMLFormElement>(null);
  // A refused or failed save is also told beside the form, where the user is (the page's
  // error box may be far above a long list), and the focus goes to the first field in error.
  const [refusal, setRefusal] = useState<{ text: string; labels: readonly string[]; n: number } | null>(null);
  const refuse = (text: string, labels: readonly string[] = []) =>
    setRefusal((r) => ({ text, labels, n: (r?.n ?? 0) + 1 }));

  useEffect(() => {
    formRef.current?.querySelector<HTMLElement>("input:not([type=hidden]), select, textarea")?.focus();
  }, []);

  useEffect(() => {
    if (refusal && formRef.current) focusFirstInError(formRef.current, refusal.labels);
  }, [refusal]);

  const editingId = editing?.id ?? null;
  const links = kind.beneficiaryLinks;
  // Whether the ticks show the record's stored links: until they are read, an Update with
  // nothing ticked must not remove links the user never saw.
  const [linksShown, setLinksShown] = useDraft(`${draft}:links-shown`, false);
  const storedLinksShown = useRef(linksShown);
  storedLinksShown.current = linksShown;

  // A record that links to beneficiaries shows its current links once they are read (kept
  // ticks that came back after an unlock stay as the user left them).
  useEffect(() => {
    if (links === undefined || editingId === null || storedLinksShown.current) return;
    let current = true;
    commands
      .getAssetBeneficiaries(editingId)
      .then((ids) => {
        if (current && Array.isArray(ids)) {
          setLinksShown(true);
          setValues((v) => ({ ...v, [links]: ids }));
        }
      })
      .catch(() => {
        // The form opens with no links ticked.
      });
    return () => {
      current = false;
    };
  }, [links, editingId, setLinksShown, setValues]);

  // Stable, so that the long lists inside the form (beneficiary links, primary trustees) can
  // skip redrawing on every keystroke in another field.
  const set = useCallback<FormApi<Values>["set"]>(
    (key, value, clears) => {
      setValues((v) => ({ ...v, [key]: value }));
      if (clears) {
        setErrors((e) => {
          if (!(clears in e)) return e;
          const next = { ...e };
          delete next[clears];
          return next;
        });
      }
    },
    [setValues, setErrors],
  );

  const context: FieldContext<Values> = {
    form: { values, errors, set },
    trustId,
    beneficiaries,
    trustees,
    editingId,
    setError,
  };

  async function setLinks(assetId: string, ids: string[]) {
    try {
      await commands.setAssetBeneficiaries(assetId, ids);
    } catch (error) {
      console.error("Failed to set asset beneficiaries:", error);
    }
    onLinksChanged?.();
  }

  async function save() {
    setErrors({});
    setRefusal(null);
    // A number field's text that states no number would be read as 0: it is refused instead.
    // A date or time typed only in part is refused too, rather than stored as something else.
    const found = {
      ...fieldErrors(kind.schema, checkedValues(kind, values)),
      ...numberErrors(kind.numberFields, values),
      ...dateErrors(kind.dateFields, values),
      ...timeErrors(kind.timeFields, values),
    };
    if (Object.keys(found).length > 0) {
      setErrors(found);
      // The messages stand under their fields; the focus goes to the first, which reads it.
      refuse("");
      return;
    }
    const { entityType } = kind;
    const linked = links === undefined ? [] : (values[links] as string[]);
    const data = sentData(kind, values, new Date(), editing);

    if (editing) {
      try {
        await updateEntity(entityType, editing.id, trustId, data);
      } catch (error) {
        const text = failureText(error, "Failed to update");
        setError(text);
        refuse(text);
        return;
      }
      if (links !== undefined && (storedLinksShown.current || linked.length > 0)) {
        await setLinks(editing.id, linked);
      }
      onClose();
      return;
    }

    const refused = kind.refuseAdd?.(values);
    if (refused) {
      setError(refused.text);
      refuse(refused.text, refused.labels);
      return;
    }
    let id: string;
    try {
      id = await createEntity(entityType, trustId, values.name as string, createData(data));
    } catch (error) {
      const text = failureText(error, "Failed to add entity");
      setError(text);
      refuse(text);
      return;
    }
    if (linked.length > 0) {
      await setLinks(id, linked);
    }
    onClose();
  }

  const firstEmpty = (values[kind.firstField] as string).trim() === "";

  function onSubmit(event: FormEvent) {
    event.preventDefault();
    if (firstEmpty) return;
    // Shut from the first press until the record is stored and the form closed (or refused).
    void run(save);
  }

  return (
    <form
      ref={formRef}
      onSubmit={onSubmit}
      noValidate
      className="mt-4 space-y-4 rounded-lg border border-gray-200 bg-white p-4 shadow-sm dark:border-gray-700 dark:bg-gray-800"
    >
      <KindFields fields={kind.fields} context={context} />
      <div role="alert" className="empty:hidden">
        {refusal?.text && (
          <p
            key={refusal.n}
            className="rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-700 dark:border-red-800 dark:bg-red-950 dark:text-red-300"
          >
            {refusal.text}
          </p>
        )}
      </div>
      <div className="flex gap-3">
        <button
          type="submit"
          disabled={firstEmpty || busy}
          className="rounded-md bg-blue-600 px-4 py-2 font-medium text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50"
        >
          {editing ? "Update" : "Save"}
        </button>
        <button
          type="button"
          onClick={onClose}
          className="rounded-md border border-gray-300 px-4 py-2 hover:bg-gray-100 dark:border-gray-600 dark:hover:bg-gray-700"
        >
          Cancel
        </button>
      </div>
    </form>
  );
}
