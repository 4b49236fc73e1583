// The add and edit form of a trust's records, below the list of the page's active tab.
import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import { useAppStore } from "../core/appStore";
import { commands } from "../core/commands";
import { openDialog, utcDate } from "../core/invokeCommand";
import type { Beneficiary, Trustee } from "../core/types";
import {
  assetSchema,
  beneficiarySchema,
  documentSchema,
  fieldErrors,
  grantorSchema,
  meetingMinuteSchema,
  representativeSchema,
  trustProtectorSchema,
  trusteeSchema,
  type FieldErrors,
} from "../shared/schemas";
import { useSingleFlight } from "../shared/useSingleFlight";
import { ENTITY_TYPE_OF_TAB, isPersonTab, type EntityRecord, type EntityTab } from "./entityTabs";
import { AssetFields } from "./forms/AssetFields";
import { DocumentFields } from "./forms/DocumentFields";
import {
  checkValues,
  createData,
  createName,
  fillValues,
  firstFieldValue,
  initialValues,
  numberErrors,
  updateData,
  type FormValues,
} from "./forms/entityData";
import type { FormApi } from "./forms/formApi";
import { MeetingFields } from "./forms/MeetingFields";
import { PersonFields } from "./forms/PersonFields";

const SCHEMA_OF_TAB = {
  beneficiaries: beneficiarySchema,
  trustees: trusteeSchema,
  grantors: grantorSchema,
  representatives: representativeSchema,
  trust_protectors: trustProtectorSchema,
  assets: assetSchema,
  documents: documentSchema,
  meeting_minutes: meetingMinuteSchema,
} as const;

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

function failureText(error: unknown, fallback: string): string {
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

function baseName(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1] || path;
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
  const [values, setValues] = useState<FormValues>(() =>
    editing ? fillValues(tab, editing, utcDate()) : initialValues(utcDate()),
  );
  const [errors, setErrors] = useState<FieldErrors>({});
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
  // Whether the ticks show the asset's stored links: until they are read, an Update with
  // nothing ticked must not remove links the user never saw.
  const storedLinksShown = useRef(false);

  // An asset under edit shows its current links once they are read.
  useEffect(() => {
    if (tab !== "assets" || editingId === null) return;
    let current = true;
    commands.getAssetBeneficiaries(editingId)
      .then((ids) => {
        if (current && Array.isArray(ids)) {
          storedLinksShown.current = true;
          setValues((v) => ({ ...v, linkedBeneficiaries: ids }));
        }
      })
      .catch(() => {
        // The form opens with no links ticked.
      });
    return () => {
      current = false;
    };
  }, [tab, editingId]);

  // Stable, so that the long lists inside the form (beneficiary links, primary trustees) can
  // skip redrawing on every keystroke in another field.
  const set = useCallback<FormApi["set"]>((key, value, clears) => {
    setValues((v) => ({ ...v, [key]: value }));
    if (clears) {
      setErrors((e) => {
        if (!(clears in e)) return e;
        const next = { ...e };
        delete next[clears];
        return next;
      });
    }
  }, []);

  const form: FormApi = { values, errors, set };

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
    const found = { ...fieldErrors(SCHEMA_OF_TAB[tab], checkValues(tab, values)), ...numberErrors(tab, values) };
    if (Object.keys(found).length > 0) {
      setErrors(found);
      // The messages stand under their fields; the focus goes to the first, which reads it.
      refuse("");
      return;
    }
    const entityType = ENTITY_TYPE_OF_TAB[tab];

    if (editing) {
      const data = updateData(tab, values);
      try {
        await updateEntity(entityType, editing.id, trustId, data);
      } catch (error) {
        const text = failureText(error, "Failed to update");
        setError(text);
        refuse(text);
        return;
      }
      if (tab === "assets" && (storedLinksShown.current || values.linkedBeneficiaries.length > 0)) {
        await setLinks(editing.id, values.linkedBeneficiaries);
      }
      onClose();
      return;
    }

    const data = createData(tab, values);
    if (isPersonTab(tab)) {
      const missing: string[] = [];
      const fields: string[] = [];
      if (values.email.trim() === "") {
        missing.push("Email is required");
        fields.push("Email");
      }
      if (values.address.trim() === "" && values.phone.trim() === "") {
        missing.push("Either address or phone is required");
        fields.push("Phone", "Address");
      }
      if (missing.length > 0) {
        setError(missing.join(", "));
        refuse(missing.join(", "), fields);
        return;
      }
    }
    let id: string;
    try {
      id = await createEntity(entityType, trustId, createName(tab, values), data);
    } catch (error) {
      const text = failureText(error, "Failed to add entity");
      setError(text);
      refuse(text);
      return;
    }
    if (tab === "assets" && values.linkedBeneficiaries.length > 0) {
      await setLinks(id, values.linkedBeneficiaries);
    }
    onClose();
  }

  function onSubmit(event: FormEvent) {
    event.preventDefault();
    if (firstFieldValue(tab, values).trim() === "") return;
    // Shut from the first press until the record is stored and the form closed (or refused).
    void run(save);
  }

  async function generateWording() {
    try {
      const wording = await commands.generateTransferWording(trustId, values.assetType);
      setValues((v) => ({ ...v, transferWording: typeof wording === "string" ? wording : "" }));
    } catch (error) {
      setError(String(error));
    }
  }

  async function chooseFile() {
    let path: string | null;
    try {
      path = await openDialog({ title: "Select Document", filters: [{ name: "All Files", extensions: ["*"] }] });
    } catch (error) {
      setError(String(error));
      return;
    }
    if (!path) return;
    const chosen = path;
    // The absolute path is kept so that the backup can find the file again.
    setValues((v) => ({ ...v, filePath: chosen, name: baseName(chosen) }));
  }

  const firstEmpty = firstFieldValue(tab, values).trim() === "";

  return (
    <form
      ref={formRef}
      onSubmit={onSubmit}
      noValidate
      className="mt-4 space-y-4 rounded-lg border border-gray-200 bg-white p-4 shadow-sm dark:border-gray-700 dark:bg-gray-800"
    >
      {isPersonTab(tab) && <PersonFields form={form} tab={tab} trustees={trustees} editingId={editingId} />}
      {tab === "assets" && (
        <AssetFields form={form} beneficiaries={beneficiaries} onGenerateWording={() => void generateWording()} />
      )}
      {tab === "documents" && <DocumentFields form={form} onChooseFile={() => void chooseFile()} />}
      {tab === "meeting_minutes" && <MeetingFields form={form} />}
      <div role="alert" className="empty:hidden">
        {refusal?.text && (
          <p key={refusal.n} className="rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-700 dark:border-red-800 dark:bg-red-950 dark:text-red-300">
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
