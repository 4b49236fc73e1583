// A document's file, chosen through the native dialog; the document is named after it. An
// edit shows the stored file, and a file chosen then replaces it.
import { useId } from "react";
import { openDialog } from "../../core/invokeCommand";
import type { FieldContext } from "../kinds/descriptor";
import type { DocumentValues } from "../kinds/document";

function baseName(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1] || path;
}

export function FileChooser({ form, setError }: FieldContext<DocumentValues>) {
  const fileId = useId();

  async function choose() {
    let path: string | null;
    try {
      path = await openDialog({ title: "Select Document", filters: [{ name: "All Files", extensions: ["*"] }] });
    } catch (error) {
      setError(String(error));
      return;
    }
    if (!path) return;
    // The absolute path is kept so that the backup can find the file again.
    form.set("file_path", path);
    form.set("name", baseName(path));
  }

  return (
    <div>
      <p id={fileId} className="mb-1 block text-sm font-medium text-gray-700 dark:text-gray-300">
        Upload File *
      </p>
      <div className="flex items-center gap-3">
        <button
          type="button"
          onClick={() => void choose()}
          aria-describedby={fileId}
          className="rounded-md border border-gray-300 px-3 py-1.5 text-sm hover:bg-gray-100 dark:border-gray-600 dark:hover:bg-gray-700"
        >
          Upload File
        </button>
        <span className="truncate text-sm text-gray-600 dark:text-gray-400">
          {form.values.file_path || "No file chosen"}
        </span>
      </div>
    </div>
  );
}
