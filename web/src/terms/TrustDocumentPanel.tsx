// Shows, edits, previews and exports one trust's terms.
import { useEffect, useId, useRef, useState } from "react";
import { focusIsNowhere } from "../shared/focus";
import { ResultModal } from "../shared/ResultModal";
import { SaveStatusIndicator } from "../shared/SaveStatusIndicator";
import { ClauseEditorDialog } from "./ClauseEditorDialog";
import { PRIMARY_BUTTON_CLASS, TermsExportSection } from "./TermsExportSection";
import { useTermsDraft, type Notice } from "./useTermsDraft";
import { VariableEditor } from "./VariableEditor";
import { VariablesHelpDialog } from "./VariablesHelpDialog";

export interface TrustDocumentPanelProps {
  trustId: string;
  /** The trust's stored terms as the page already holds them: drawn with the panel's first
   *  frame instead of an empty panel, while the panel reads them again. */
  knownTerms?: string | null;
  showSections?: { documentEditor?: boolean; exportButtons?: boolean };
}

const BUTTON_CLASS =
  "rounded-md border border-gray-300 px-3 py-1.5 text-sm hover:bg-gray-100 disabled:cursor-not-allowed " +
  "disabled:opacity-50 dark:border-gray-600 dark:hover:bg-gray-700";
const TEXT_BOX_CLASS =
  "overflow-y-auto whitespace-pre-wrap break-words rounded border border-gray-200 p-4 font-serif text-sm dark:border-gray-700";

export function TrustDocumentPanel({ trustId, knownTerms, showSections }: TrustDocumentPanelProps) {
  const sections = showSections ?? { documentEditor: true, exportButtons: true };
  const headingId = useId();
  const [notice, setNotice] = useState<Notice | null>(null);
  const [openDialog, setOpenDialog] = useState<"clauses" | "variables" | null>(null);
  const draft = useTermsDraft(trustId, knownTerms, setNotice);
  // The button pressed goes away when editing starts or ends: the focus follows to the editor,
  // or back to "Edit Document" (once the notice of a save has closed), not to the page.
  const section = useRef<HTMLElement>(null);
  const editButton = useRef<HTMLButtonElement>(null);
  const refocus = useRef<"editor" | "edit" | null>(null);
  useEffect(() => {
    if (refocus.current === "editor" && draft.editing) {
      refocus.current = null;
      section.current?.querySelector<HTMLElement>("[contenteditable]")?.focus();
    } else if (refocus.current === "edit" && !draft.editing && notice === null && editButton.current) {
      refocus.current = null;
      if (focusIsNowhere()) editButton.current.focus();
    }
  });

  return (
    <div className="space-y-6">
      {sections.documentEditor === true && (
        <section ref={section} aria-labelledby={headingId} className="rounded-lg bg-white p-4 shadow dark:bg-gray-800">
          <div className="mb-3 flex flex-wrap items-center gap-2">
            <h3 id={headingId} className="mr-auto text-lg font-semibold">
              Trust Document
            </h3>
            <SaveStatusIndicator
              status={draft.autoSaveStatus}
              saving="Auto-saving..."
              saved="Saved"
              className="flex items-center gap-1 text-sm text-gray-600 dark:text-gray-300"
            />
            <button type="button" className={BUTTON_CLASS} onClick={() => setOpenDialog("clauses")}>
              +/- Clauses
            </button>
            <button
              type="button"
              className={BUTTON_CLASS}
              title="View available variables"
              onClick={() => setOpenDialog("variables")}
            >
              <span className="font-mono">{"{ }"}</span> Variables
            </button>
            {!draft.editing ? (
              <button
                ref={editButton}
                type="button"
                className={PRIMARY_BUTTON_CLASS}
                onClick={() => {
                  refocus.current = "editor";
                  draft.startEditing();
                }}
              >
                Edit Document
              </button>
            ) : (
              <>
                {draft.previewing ? (
                  <button type="button" className={BUTTON_CLASS} onClick={draft.endPreview}>
                    Edit
                  </button>
                ) : (
                  <button type="button" className={BUTTON_CLASS} onClick={() => void draft.preview()}>
                    Preview
                  </button>
                )}
                <button
                  type="button"
                  className={PRIMARY_BUTTON_CLASS}
                  disabled={draft.saving || draft.previewing}
                  onClick={() => {
                    refocus.current = "edit";
                    void draft.save();
                  }}
                >
                  {draft.saving ? "Saving..." : "Save"}
                </button>
                <button
                  type="button"
                  className={BUTTON_CLASS}
                  onClick={() => {
                    refocus.current = "edit";
                    void draft.cancel();
                  }}
                >
                  Cancel
                </button>
              </>
            )}
          </div>

          {!draft.editing && (
            // Focusable, so that a keyboard user can reach the text and scroll it.
            <div tabIndex={0} role="region" aria-label="Terms text" className={`max-h-[500px] ${TEXT_BOX_CLASS}`}>
              {draft.terms === "" ? 'No terms generated yet. Click "Edit Document" to customize.' : draft.terms}
            </div>
          )}
          {draft.editing && (
            // The editor stays while the preview shows, so "Edit" returns to the same text
            // and caret.
            <div hidden={draft.previewing}>
              <VariableEditor
                ref={draft.editor}
                value={draft.terms}
                onEdit={draft.onEdit}
                aria-labelledby={headingId}
                className="min-h-[400px]"
              />
            </div>
          )}
          {draft.editing && draft.previewing && (
            <div className={`max-h-[600px] ${TEXT_BOX_CLASS}`}>
              {draft.previewText === "" ? "Loading preview..." : draft.previewText}
            </div>
          )}
        </section>
      )}

      {sections.exportButtons === true && <TermsExportSection trustId={trustId} notify={setNotice} />}

      <ClauseEditorDialog
        trustId={trustId}
        isOpen={openDialog === "clauses"}
        onClose={() => setOpenDialog(null)}
        onTermsUpdated={draft.replaceTerms}
      />
      <VariablesHelpDialog isOpen={openDialog === "variables"} onClose={() => setOpenDialog(null)} />
      <ResultModal
        isOpen={notice !== null}
        onClose={() => setNotice(null)}
        title={notice?.title}
        message={notice?.message ?? ""}
        icon={notice?.icon ?? "info"}
      />
    </div>
  );
}
