// Shows, edits, previews and exports one trust's terms.
import { useEffect, useId, useRef, useState } from "react";
import { commands } from "../core/commands";
import { saveDialog } from "../core/invokeCommand";
import { useSettingsStore } from "../core/settingsStore";
import { CheckboxField } from "../shared/CheckboxField";
import { ResultModal, type ResultIcon } from "../shared/ResultModal";
import { ClauseEditorDialog } from "./ClauseEditorDialog";
import { ExportRevealPrompt } from "./ExportRevealPrompt";
import {
  CERTIFICATE_POWERS,
  DEFAULT_POWERS,
  EXPORTS,
  EXPORT_KINDS,
  defaultExportFileName,
  togglePower,
  type ExportKind,
} from "./termsExports";
import { VariableEditor, type VariableEditorHandle } from "./VariableEditor";
import { VariablesHelpDialog } from "./VariablesHelpDialog";
import { useLockKeeper } from "../shared/drafts";
import { SaveStatusIndicator } from "../shared/SaveStatusIndicator";
import { useDebouncedSave } from "../shared/useDebouncedSave";
import { useSingleFlight } from "../shared/useSingleFlight";

export interface TrustDocumentPanelProps {
  trustId: string;
  /** The trust's stored terms as the page already holds them: drawn with the panel's first
   *  frame instead of an empty panel, while the panel reads them again. */
  knownTerms?: string | null;
  showSections?: { documentEditor?: boolean; exportButtons?: boolean };
}

type OpenDialog = "reveal" | "clauses" | "variables" | null;

interface Notice {
  title: string;
  message: string;
  icon: ResultIcon;
}

const AUTO_SAVE_MS = 3000;

function storeTerms(trustId: string, terms: string): Promise<unknown> {
  return commands.updateTrustTerms(trustId, terms);
}

function generateTerms(trustId: string): Promise<string> {
  return commands.generateTerms(trustId);
}

const buttonClass =
  "rounded-md border border-gray-300 px-3 py-1.5 text-sm hover:bg-gray-100 disabled:cursor-not-allowed " +
  "disabled:opacity-50 dark:border-gray-600 dark:hover:bg-gray-700";
const primaryClass =
  "rounded-md bg-blue-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50";

function usableTerms(text: string | null | undefined): text is string {
  return typeof text === "string" && text.trim() !== "";
}

export function TrustDocumentPanel({ trustId, knownTerms, showSections }: TrustDocumentPanelProps) {
  const sections = showSections ?? { documentEditor: true, exportButtons: true };
  const showEditor = sections.documentEditor === true;
  const showExports = sections.exportButtons === true;

  const headingId = useId();

  // An open editor comes back after the app lock with what was typed in it (with auto-save
  // off it is stored nowhere else).
  const editingNow = useRef(false);
  const kept = useLockKeeper<{ text: string }>(`terms-editor:${trustId}`, () =>
    editingNow.current ? { text: currentTerms() } : undefined,
  );
  const [terms, setTerms] = useState(() => kept?.text ?? (usableTerms(knownTerms) ? knownTerms : ""));
  const [editing, setEditing] = useState(kept !== undefined);
  editingNow.current = editing;
  const [previewing, setPreviewing] = useState(false);
  const [previewText, setPreviewText] = useState("");
  const { busy: saving, run: runSave } = useSingleFlight();
  const [autoSaveEnabled] = useState(() => useSettingsStore.getState().autoSave);
  const [exporting, setExporting] = useState(false);
  const [includeAssets, setIncludeAssets] = useState(false);
  const [includeDocuments, setIncludeDocuments] = useState(false);
  const [selectedPowers, setSelectedPowers] = useState<string[]>([...DEFAULT_POWERS]);
  const [pendingExport, setPendingExport] = useState<ExportKind | null>(null);
  const [openDialog, setOpenDialog] = useState<OpenDialog>(null);
  const [notice, setNotice] = useState<Notice | null>(null);

  const editor = useRef<VariableEditorHandle>(null);
  const trustIdRef = useRef(trustId);
  const termsRef = useRef(terms);
  // Reads the editor's text; set by the user's first change since the text was last known,
  // so a keystroke never has to read a long text.
  // Kept text counts as typed: loading the stored terms must not replace it.
  const unread = useRef<(() => string) | null>(kept ? () => kept.text : null);

  const knowTerms = (text: string) => {
    termsRef.current = text;
    unread.current = null;
    setTerms(text);
  };

  /** The latest terms text, the user's unsaved typing included. */
  const currentTerms = (): string => {
    if (unread.current) {
      termsRef.current = unread.current();
    }
    return termsRef.current;
  };

  const runAutoSave = (forTrust: string) => {
    const text = currentTerms();
    return autoSave.track(async () => {
      try {
        await storeTerms(forTrust, text);
        return true;
      } catch (error) {
        console.error("Debounced terms save failed:", error);
        return false;
      }
    });
  };
  const autoSave = useDebouncedSave(AUTO_SAVE_MS, runAutoSave);

  const onEdit = (read: () => string) => {
    unread.current = read;
    if (!autoSaveEnabled) return;
    autoSave.schedule(trustIdRef.current);
  };

  const knownTermsRef = useRef(knownTerms);
  knownTermsRef.current = knownTerms;

  // Loading, for the panel's trust; typed text still waiting is written first, to its trust.
  useEffect(() => {
    trustIdRef.current = trustId;
    let current = true;
    // After the text was emptied (another trust in the same panel), known terms show at once.
    if (termsRef.current === "" && usableTerms(knownTermsRef.current)) knowTerms(knownTermsRef.current);
    const load = async () => {
      try {
        const trust = await commands.getTrust(trustId);
        const stored = trust?.terms;
        if (usableTerms(stored)) {
          if (current && !unread.current) knowTerms(stored);
          return;
        }
      } catch (error) {
        console.error("Failed to load saved terms:", error);
      }
      try {
        const generated = await generateTerms(trustId);
        if (current && !unread.current && typeof generated === "string") knowTerms(generated);
      } catch (error) {
        console.error("Failed to generate terms:", error);
      }
    };
    void load();
    return () => {
      current = false;
      void autoSave.flush();
      unread.current = null;
      termsRef.current = "";
      setTerms("");
      setEditing(false);
      setPreviewing(false);
      setPreviewText("");
    };
  }, [trustId]);

  const preview = async () => {
    try {
      const text = await commands.generateTermsPreview(trustId);
      setPreviewText(text);
      setPreviewing(true);
    } catch (error) {
      console.error("Failed to generate preview:", error);
    }
  };

  const save = () => runSave(async () => {
    const text = currentTerms();
    autoSave.cancel();
    try {
      await storeTerms(trustId, text);
      knowTerms(text);
      setEditing(false);
      setPreviewing(false);
      setNotice({ title: "Saved", message: "Terms saved successfully!", icon: "success" });
    } catch (error) {
      console.error("Failed to save terms:", error);
      setNotice({ title: "Save Failed", message: `Failed to save terms: ${String(error)}`, icon: "error" });
    }
  });

  const cancel = async () => {
    autoSave.cancel();
    knowTerms(currentTerms());
    setEditing(false);
    setPreviewing(false);
    const forTrust = trustId;
    try {
      const text = await generateTerms(forTrust);
      if (forTrust === trustIdRef.current && !unread.current) knowTerms(text);
    } catch {
      // The text stays as it was.
    }
  };

  const onTermsUpdated = (text: string) => {
    autoSave.cancel();
    knowTerms(text);
    editor.current?.setText(text);
  };

  const startExport = (kind: ExportKind) => {
    setPendingExport(kind);
    setOpenDialog("reveal");
  };

  const closeReveal = () => {
    setOpenDialog(null);
    setPendingExport(null);
  };

  const runExport = async (kind: ExportKind) => {
    const spec = EXPORTS[kind];
    setExporting(true);
    try {
      const outputPath = await saveDialog({
        title: spec.dialogTitle,
        defaultPath: defaultExportFileName(kind),
        filters: [{ name: spec.filterName, extensions: [spec.extension] }],
      });
      if (!outputPath) return;
      if (kind === "certificate") {
        await commands.exportCertificatePdf(trustId, outputPath, selectedPowers);
      } else if (kind === "json") {
        await commands.exportTermsJsonToFile(trustId, outputPath);
      } else if (kind === "docx") {
        await commands.exportTermsDocx(trustId, outputPath, includeAssets, includeDocuments);
      } else {
        await commands.exportTermsPdf(trustId, outputPath, includeAssets, includeDocuments);
      }
      setNotice({ title: "Export Complete", message: spec.success, icon: "success" });
    } catch (error) {
      console.error(spec.log, error);
      setNotice({ title: "Export Failed", message: `${spec.failure}${String(error)}`, icon: "error" });
    } finally {
      setExporting(false);
    }
  };

  const answerReveal = async (reveal: boolean) => {
    const kind = pendingExport;
    closeReveal();
    if (!kind) return;
    // The buttons are disabled from the answer on, so a second export cannot start meanwhile.
    setExporting(true);
    try {
      await commands.setExportReveal(reveal);
    } catch (error) {
      console.error("Failed to set reveal state:", error);
    }
    await runExport(kind);
  };

  return (
    <div className="space-y-6">
      {showEditor && (
        <section aria-labelledby={headingId} className="rounded-lg bg-white p-4 shadow dark:bg-gray-800">
          <div className="mb-3 flex flex-wrap items-center gap-2">
            <h3 id={headingId} className="mr-auto text-lg font-semibold">
              Trust Document
            </h3>
            <SaveStatusIndicator
              status={autoSave.status}
              saving="Auto-saving..."
              saved="Saved"
              className="flex items-center gap-1 text-sm text-gray-600 dark:text-gray-300"
            />
            <button type="button" className={buttonClass} onClick={() => setOpenDialog("clauses")}>
              +/- Clauses
            </button>
            <button
              type="button"
              className={buttonClass}
              title="View available variables"
              onClick={() => setOpenDialog("variables")}
            >
              <span className="font-mono">{"{ }"}</span> Variables
            </button>
            {!editing ? (
              <button type="button" className={primaryClass} onClick={() => setEditing(true)}>
                Edit Document
              </button>
            ) : (
              <>
                {previewing ? (
                  <button type="button" className={buttonClass} onClick={() => setPreviewing(false)}>
                    Edit
                  </button>
                ) : (
                  <button type="button" className={buttonClass} onClick={() => void preview()}>
                    Preview
                  </button>
                )}
                <button
                  type="button"
                  className={primaryClass}
                  disabled={saving || previewing}
                  onClick={() => void save()}
                >
                  {saving ? "Saving..." : "Save"}
                </button>
                <button type="button" className={buttonClass} onClick={() => void cancel()}>
                  Cancel
                </button>
              </>
            )}
          </div>

          {!editing && (
            // Focusable, so that a keyboard user can reach the text and scroll it.
            <div
              tabIndex={0}
              role="region"
              aria-label="Terms text"
              className="max-h-[500px] overflow-y-auto whitespace-pre-wrap break-words rounded border border-gray-200 p-4 font-serif text-sm dark:border-gray-700">
              {terms === "" ? 'No terms generated yet. Click "Edit Document" to customize.' : terms}
            </div>
          )}
          {editing && (
            // The editor stays while the preview shows, so "Edit" returns to the same text
            // and caret.
            <div hidden={previewing}>
              <VariableEditor
                ref={editor}
                value={terms}
                onEdit={onEdit}
                aria-labelledby={headingId}
                className="min-h-[400px]"
              />
            </div>
          )}
          {editing && previewing && (
            <div className="max-h-[600px] overflow-y-auto whitespace-pre-wrap break-words rounded border border-gray-200 p-4 font-serif text-sm dark:border-gray-700">
              {previewText === "" ? "Loading preview..." : previewText}
            </div>
          )}
        </section>
      )}

      {showExports && (
        <section aria-label="Export" className="space-y-4 rounded-lg bg-white p-4 shadow dark:bg-gray-800">
          <div className="flex flex-wrap gap-6 text-sm">
            <CheckboxField label="Include Asset Schedules" checked={includeAssets} onChange={setIncludeAssets} />
            <CheckboxField label="Include Documents" checked={includeDocuments} onChange={setIncludeDocuments} />
          </div>
          <fieldset className="rounded-md border border-gray-200 p-3 dark:border-gray-700">
            <legend className="px-1 text-sm font-medium">Certificate Powers (for Certificate of Trust)</legend>
            <div className="grid grid-cols-2 gap-2 text-sm">
              {CERTIFICATE_POWERS.map((power) => (
                <CheckboxField
                  key={power.key}
                  label={power.label}
                  checked={selectedPowers.includes(power.key)}
                  onChange={(checked) => setSelectedPowers((list) => togglePower(list, power.key, checked))}
                />
              ))}
            </div>
          </fieldset>
          <div className="flex flex-wrap gap-3">
            {EXPORT_KINDS.map((kind) => (
              <button
                key={kind}
                type="button"
                className={primaryClass}
                disabled={exporting}
                onClick={() => startExport(kind)}
              >
                {exporting ? "Exporting..." : EXPORTS[kind].button}
              </button>
            ))}
          </div>
        </section>
      )}

      <ExportRevealPrompt
        isOpen={openDialog === "reveal"}
        variant={pendingExport ? EXPORTS[pendingExport].prompt : "sensitive"}
        onClose={closeReveal}
        onExport={(reveal) => void answerReveal(reveal)}
      />
      <ClauseEditorDialog
        trustId={trustId}
        isOpen={openDialog === "clauses"}
        onClose={() => setOpenDialog(null)}
        onTermsUpdated={onTermsUpdated}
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
