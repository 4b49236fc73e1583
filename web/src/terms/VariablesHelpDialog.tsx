// A searchable list of the placeholders; a click copies one to the clipboard.
import { useState } from "react";
import { PanelDialog } from "../shared/PanelDialog";
import { clauseCountText, placeholder, searchVariables } from "./variableCatalogue";

export interface VariablesHelpDialogProps {
  isOpen: boolean;
  onClose: () => void;
}

async function copy(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // A refused clipboard write is not worth a message.
  }
}

export function VariablesHelpDialog({ isOpen, onClose }: VariablesHelpDialogProps) {
  // Kept while the owner stays on screen, so reopening shows the last filter.
  const [search, setSearch] = useState("");
  if (!isOpen) return null;
  const groups = searchVariables(search);
  return (
    <PanelDialog
      title="Available Variables"
      onClose={onClose}
      sizeClassName="max-h-[85vh] max-w-2xl"
      footer={
        <button
          type="button"
          onClick={onClose}
          className="rounded-md border border-gray-300 px-4 py-2 hover:bg-gray-100 dark:border-gray-600 dark:hover:bg-gray-700"
        >
          Close
        </button>
      }
    >
      <div className="px-6 pt-4">
        <input
          type="search"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          placeholder="Search variables..."
          aria-label="Search variables..."
          className="w-full rounded-md border border-gray-300 px-3 py-2 dark:border-gray-600 dark:bg-gray-700"
        />
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto px-6 py-4">
        {groups.length === 0 ? (
          <p className="text-gray-500 dark:text-gray-400">No variables match your search.</p>
        ) : (
          groups.map((group) => (
            <section key={group.category} aria-label={group.label} className="mb-4">
              <h3 className="mb-2 text-sm font-semibold uppercase tracking-wide text-gray-500 dark:text-gray-400">
                {group.label}
              </h3>
              <ul className="space-y-1">
                {group.entries.map((entry) => (
                  <li key={entry.name}>
                    <button
                      type="button"
                      title="Click to copy"
                      onClick={() => void copy(placeholder(entry.name))}
                      className="w-full rounded-md px-3 py-2 text-left hover:bg-gray-100 dark:hover:bg-gray-700"
                    >
                      <span className="flex items-baseline justify-between gap-3">
                        <code className="font-mono text-sm font-semibold text-amber-800 dark:text-yellow-200">
                          {placeholder(entry.name)}
                        </code>
                        <span className="text-xs text-gray-500 dark:text-gray-400">
                          {clauseCountText(entry.clauses.length)}
                        </span>
                      </span>
                      <span className="mt-0.5 block text-sm text-gray-600 dark:text-gray-300">{entry.description}</span>
                    </button>
                  </li>
                ))}
              </ul>
            </section>
          ))
        )}
      </div>
    </PanelDialog>
  );
}
