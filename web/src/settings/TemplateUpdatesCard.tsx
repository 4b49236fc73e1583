import { useId, type ChangeEvent } from "react";
import { commands } from "../core/commands";
import { Card } from "./parts";

const IMPORT_MESSAGE_MS = 5000;

export function TemplateUpdatesCard({
  showImportMessage,
}: {
  showImportMessage: (text: string, clearAfterMs?: number) => void;
}) {
  const inputId = useId();

  async function importUpdate(event: ChangeEvent<HTMLInputElement>) {
    const input = event.currentTarget;
    const file = input.files?.[0];
    if (!file) return;
    try {
      const jsonContent = await file.text();
      const reply = await commands.importTemplateUpdate(jsonContent);
      showImportMessage(String(reply), IMPORT_MESSAGE_MS);
    } catch (failure) {
      showImportMessage(`Template import failed: ${String(failure)}`);
    } finally {
      // Choosing the same file again must fire another change.
      input.value = "";
    }
  }

  return (
    <Card title="Template Updates">
      <p className="mb-4 text-sm text-gray-600 dark:text-gray-400">
        Import template updates downloaded from Vellacorde updates. This will update the clause templates used for
        generating trust documents.
      </p>
      <label
        htmlFor={inputId}
        className="inline-block cursor-pointer rounded-md border border-gray-300 px-4 py-2 text-sm font-medium text-gray-700 focus-within:ring-2 focus-within:ring-blue-500 focus-within:ring-offset-2 hover:bg-gray-100 dark:border-gray-600 dark:text-gray-200 dark:hover:bg-gray-700"
      >
        Import Template Update (JSON)
        <input
          id={inputId}
          type="file"
          accept=".json"
          onChange={(event) => void importUpdate(event)}
          className="sr-only"
        />
      </label>
    </Card>
  );
}
