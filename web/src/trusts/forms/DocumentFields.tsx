// Fields of a document: its name, the file chosen through the native dialog, notarized.
import { useId } from "react";
import { CheckboxField, InputField } from "./fields";
import type { FormApi } from "./formApi";

export function DocumentFields({ form, onChooseFile }: { form: FormApi; onChooseFile: () => void }) {
  const { values: v, errors: e, set } = form;
  const fileId = useId();
  return (
    <>
      <InputField
        label="Document Name *"
        placeholder="Document name"
        value={v.name}
        error={e.name}
        // A document name keeps its message until the next check.
        onChange={(x) => set("name", x)}
      />
      <div>
        <p id={fileId} className="mb-1 block text-sm font-medium text-gray-700 dark:text-gray-300">
          Upload File *
        </p>
        <div className="flex items-center gap-3">
          <button
            type="button"
            onClick={onChooseFile}
            aria-describedby={fileId}
            className="rounded-md border border-gray-300 px-3 py-1.5 text-sm hover:bg-gray-100 dark:border-gray-600 dark:hover:bg-gray-700"
          >
            Upload File
          </button>
          <span className="truncate text-sm text-gray-600 dark:text-gray-400">{v.filePath ?? "No file chosen"}</span>
        </div>
      </div>
      <CheckboxField label="Notarized" checked={v.notarized} onChange={(x) => set("notarized", x)} />
    </>
  );
}
