// The add and edit form of a trust's records, below the list of the page's active tab.
import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import { useAppStore } from "../app/appStore";
import { invokeCommand, openDialog, utcDate } from "../app/invokeCommand";
import type { Beneficiary, Trustee } from "../app/types";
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
import { getAssetBeneficiaries, setAssetBeneficiaries } from "./assetLinks";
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
  const [busy, setBusy] = useState(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const editingId = editing?.id ?? null;
  // Whether the ticks show the asset's stored links: until they are read, an Update with
  // nothing ticked must not remove links the user never saw.
  const storedLinksShown = useRef(false);

  // An asset under edit shows its current links once they are read.
  useEffect(() => {
    if (tab !== "assets" || editingId === null) return;
    let current = true;
    getAssetBeneficiaries(editingId)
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
      await setAssetBeneficiaries(assetId, ids);
    } catch (error) {
      console.error("Failed to set asset beneficiaries:", error);
    }
    onLinksChanged?.();
  }

  async function save() {
    setErrors({});
    // A number field's text that states no number would be read as 0: it is refused instead.
    const found = { ...fieldErrors(SCHEMA_OF_TAB[tab], checkValues(tab, values)), ...numberErrors(tab, values) };
    if (Object.keys(found).length > 0) {
      setErrors(found);
      return;
    }
    const entityType = ENTITY_TYPE_OF_TAB[tab];

    if (editing) {
      const data = updateData(tab, values);
      try {
        await updateEntity(entityType, editing.id, trustId, data);
      } catch (error) {
        setError(failureText(error, "Failed to update"));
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
      if (values.email.trim() === "") missing.push("Email is required");
      if (values.address.trim() === "" && values.phone.trim() === "") {
        missing.push("Either address or phone is required");
      }
      if (missing.length > 0) {
        setError(missing.join(", "));
        return;
      }
    }
    let id: string;
    try {
      id = await createEntity(entityType, trustId, createName(tab, values), data);
    } catch (error) {
      setError(failureText(error, "Failed to add entity"));
      return;
    }
    if (tab === "assets" && values.linkedBeneficiaries.length > 0) {
      await setLinks(id, values.linkedBeneficiaries);
    }
    onClose();
  }

  async function onSubmit(event: FormEvent) {
    event.preventDefault();
    if (busy || firstFieldValue(tab, values).trim() === "") return;
    setBusy(true);
    try {
      await save();
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  async function generateWording() {
    try {
      const wording = await invokeCommand<string>("generate_transfer_wording", {
        trustId,
        assetType: values.assetType,
      });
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
