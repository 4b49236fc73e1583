// Edits which clauses make up a trust's terms and their wording.
import { useId, useState } from "react";
import { PanelDialog } from "../shared/PanelDialog";
import { SaveStatusIndicator } from "../shared/SaveStatusIndicator";
import { clauseIds, isConfigEntry } from "./clauseConfig";
import { CategoryTabs, categoryTabId, type ClauseTabId } from "./CategoryTabs";
import { AmendmentCard, ClauseCard } from "./ClauseCards";
import { useClauseEditor } from "./useClauseEditor";

export interface ClauseEditorDialogProps {
  trustId: string;
  isOpen: boolean;
  onClose: () => void;
  onTermsUpdated: (terms: string) => void;
}

const LINK_CLASS = "text-blue-600 hover:underline dark:text-blue-400";

export function ClauseEditorDialog({ trustId, isOpen, onClose, onTermsUpdated }: ClauseEditorDialogProps) {
  const editor = useClauseEditor(trustId, isOpen, onTermsUpdated);
  const [activeTab, setActiveTab] = useState<ClauseTabId>("core");
  const idPrefix = useId();
  const panelId = `${idPrefix}-panel`;
  // × and Done close once what is pending has been stored and the terms handed back.
  const [closing, setClosing] = useState(false);

  if (!isOpen) return null;

  const close = async () => {
    if (closing) return;
    setClosing(true);
    try {
      await editor.finish();
    } finally {
      setClosing(false);
    }
    onClose();
  };

  const { collapsed, openVariables } = editor;
  const entries = editor.config.filter(isConfigEntry).filter((entry) => entry.category === activeTab);
  const shownIds = entries.map((entry) => entry.clause_id);
  const configuredIds = clauseIds(editor.config);

  return (
    <PanelDialog
      title="Add/Remove Clauses"
      onClose={() => void close()}
      sizeClassName="h-[85vh] max-w-4xl"
      footer={
        <button
          type="button"
          onClick={() => void close()}
          disabled={closing}
          className="rounded-md bg-blue-600 px-4 py-2 font-medium text-white hover:bg-blue-700 disabled:cursor-wait disabled:opacity-75"
        >
          Done
        </button>
      }
    >
      <CategoryTabs idPrefix={idPrefix} panelId={panelId} active={activeTab} onSelect={setActiveTab} />

      <div className="flex items-center gap-2 px-6 py-2 text-sm">
        <button type="button" onClick={() => editor.setCollapsedFor(shownIds, false)} className={LINK_CLASS}>
          Expand All
        </button>
        <span aria-hidden="true" className="text-gray-500 dark:text-gray-400">
          |
        </span>
        <button type="button" onClick={() => editor.setCollapsedFor(shownIds, true)} className={LINK_CLASS}>
          Collapse All
        </button>
        <SaveStatusIndicator
          status={editor.syncStatus}
          saving="Syncing..."
          saved="Synced"
          className="ml-auto flex items-center gap-1 text-gray-600 dark:text-gray-300"
        />
      </div>

      <div
        id={panelId}
        role="tabpanel"
        aria-labelledby={categoryTabId(idPrefix, activeTab)}
        className="min-h-0 flex-1 space-y-3 overflow-y-auto px-6 py-3"
      >
        {editor.loading ? (
          <p className="text-gray-500 dark:text-gray-400">Loading clauses...</p>
        ) : (
          <>
            {entries.map((entry, index) => (
              <ClauseCard
                key={`${entry.clause_id}-${index}`}
                entry={entry}
                template={editor.templatesById.get(entry.clause_id)}
                collapsed={collapsed.has(entry.clause_id)}
                variablesOpen={openVariables.has(entry.clause_id)}
                onToggleCollapse={() => editor.setCollapsedFor([entry.clause_id], !collapsed.has(entry.clause_id))}
                onToggleInclude={() => editor.toggleInclude(entry.clause_id)}
                onEditWording={(text) => editor.editWording(entry.clause_id, text)}
                onReset={() => editor.resetWording(entry.clause_id)}
                onToggleVariables={() => editor.toggleVariables(entry.clause_id)}
              />
            ))}
            {activeTab === "amendment" && (
              <>
                {editor.amendmentClauses.length === 0 && editor.globalClauses.length === 0 && (
                  <p className="text-gray-500 dark:text-gray-400">
                    No amendment clauses yet. Create one from the Amendments page.
                  </p>
                )}
                {editor.amendmentClauses.map((clause) => (
                  <AmendmentCard
                    key={`amendment-${clause.id}`}
                    name={clause.amendment_name || "Amendment Clause"}
                    badge="Amendment"
                    included={clause.is_included_in_terms === true}
                    text={clause.new_text}
                    onToggle={(included) => editor.toggleAmendmentClause(clause, included)}
                  />
                ))}
                {editor.globalClauses.map((template) => (
                  <AmendmentCard
                    key={`global-${template.id}`}
                    name={template.name}
                    badge="Global"
                    included={configuredIds.has(template.id)}
                    text={template.default_terms || "(no text)"}
                    onToggle={(included) => editor.toggleGlobal(template, included)}
                  />
                ))}
              </>
            )}
          </>
        )}
      </div>
    </PanelDialog>
  );
}
