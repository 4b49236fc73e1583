// One trust's terms text as the panel shows and edits it: loading the stored text (or fresh
// terms when none is stored), the editing and preview states, the auto-save after a pause,
// the explicit Save, and Cancel back to the stored text.
import { useEffect, useRef, useState } from "react";
import { commands } from "../core/commands";
import { useSettingsStore } from "../core/settingsStore";
import { useLockKeeper } from "../shared/drafts";
import type { ResultIcon } from "../shared/ResultModal";
import { useDebouncedSave } from "../shared/useDebouncedSave";
import { useSingleFlight } from "../shared/useSingleFlight";
import type { VariableEditorHandle } from "./VariableEditor";

export interface Notice {
  title: string;
  message: string;
  icon: ResultIcon;
}

const AUTO_SAVE_MS = 3000;

export function usableTerms(text: string | null | undefined): text is string {
  return typeof text === "string" && text.trim() !== "";
}

/**
 * `knownTerms` are the stored terms the page already holds, drawn at once while the panel
 * reads them again; `notify` shows the outcome of an explicit Save.
 */
export function useTermsDraft(
  trustId: string,
  knownTerms: string | null | undefined,
  notify: (notice: Notice) => void,
) {
  // An open editor comes back after the app lock with what was typed in it (with auto-save
  // off it is stored nowhere else).
  const editingNow = useRef(false);
  const kept = useLockKeeper<{ text: string }>(`terms-editor:${trustId}`, () =>
    editingNow.current ? { text: currentTerms() } : undefined,
  );
  const known = usableTerms(knownTerms) ? knownTerms : "";
  const [terms, setTerms] = useState(() => kept?.text ?? known);
  const [editing, setEditing] = useState(kept !== undefined);
  editingNow.current = editing;
  const [previewing, setPreviewing] = useState(false);
  const [previewText, setPreviewText] = useState("");
  const { busy: saving, run: runSave } = useSingleFlight();
  // Read once: a change in the settings applies to panels opened afterwards.
  const [autoSaveEnabled] = useState(() => useSettingsStore.getState().autoSave);

  const editor = useRef<VariableEditorHandle>(null);
  const trustIdRef = useRef(trustId);
  const termsRef = useRef(terms);
  // Reads the editor's text; set by the user's first change since the text was last known,
  // so a keystroke never has to read a long text.
  // Kept text counts as typed: loading the stored terms must not replace it.
  const unread = useRef<(() => string) | null>(kept ? () => kept.text : null);
  // The text as last read, generated or stored, without the typing since: what Cancel goes
  // back to while it reads the stored text again.
  const baseline = useRef(known);
  // The change count of the loads: a load answers only when no later load or edit began.
  const loads = useRef(0);
  const notifyRef = useRef(notify);
  notifyRef.current = notify;

  const knowTerms = (text: string) => {
    baseline.current = text;
    termsRef.current = text;
    unread.current = null;
    setTerms(text);
  };

  /** The latest terms text, the user's unsaved typing included. */
  const currentTerms = (): string => {
    if (unread.current) termsRef.current = unread.current();
    return termsRef.current;
  };

  const runAutoSave = (forTrust: string) => {
    const text = currentTerms();
    return autoSave.track(async () => {
      try {
        await commands.updateTrustTerms(forTrust, text);
        if (forTrust === trustIdRef.current) baseline.current = text;
        return true;
      } catch (error) {
        console.error("Debounced terms save failed:", error);
        return false;
      }
    });
  };
  const autoSave = useDebouncedSave(AUTO_SAVE_MS, runAutoSave);

  /**
   * Shows the trust's stored terms, or freshly generated ones when none are stored (never
   * storing those); text the user types meanwhile wins.
   */
  const load = async (forTrust: string) => {
    const mine = ++loads.current;
    const current = () => mine === loads.current && forTrust === trustIdRef.current && !unread.current;
    try {
      const stored = (await commands.getTrust(forTrust))?.terms;
      if (usableTerms(stored)) {
        if (current()) knowTerms(stored);
        return;
      }
    } catch (error) {
      console.error("Failed to load saved terms:", error);
    }
    try {
      const generated = await commands.generateTerms(forTrust);
      if (current() && typeof generated === "string") knowTerms(generated);
    } catch (error) {
      console.error("Failed to generate terms:", error);
    }
  };

  // The load still running, if any: the editor opens on its answer, never on the text drawn
  // before it (the page's copy may be older than what is stored, and typing over it would
  // store that older text).
  const pending = useRef<Promise<void> | null>(null);
  const reload = (forTrust: string) => {
    const running: Promise<void> = load(forTrust).finally(() => {
      if (pending.current === running) pending.current = null;
    });
    pending.current = running;
    return running;
  };

  const knownTermsRef = useRef(knownTerms);
  knownTermsRef.current = knownTerms;

  // Loading, for the panel's trust; typed text still waiting is written first, to its trust.
  useEffect(() => {
    trustIdRef.current = trustId;
    // After the text was emptied (another trust in the same panel), known terms show at once.
    if (termsRef.current === "" && usableTerms(knownTermsRef.current)) knowTerms(knownTermsRef.current);
    void reload(trustId);
    return () => {
      loads.current += 1;
      void autoSave.flush();
      unread.current = null;
      termsRef.current = "";
      baseline.current = "";
      setTerms("");
      setEditing(false);
      setPreviewing(false);
      setPreviewText("");
    };
  }, [trustId]);

  const onEdit = (read: () => string) => {
    unread.current = read;
    if (autoSaveEnabled) autoSave.schedule(trustIdRef.current);
  };

  const startEditing = () => {
    const waiting = pending.current;
    if (!waiting) {
      setEditing(true);
      return;
    }
    const forTrust = trustIdRef.current;
    void waiting.then(() => {
      if (forTrust === trustIdRef.current) setEditing(true);
    });
  };

  const preview = async () => {
    try {
      const text = await commands.generateTermsPreview(trustId);
      setPreviewText(text);
      setPreviewing(true);
    } catch (error) {
      console.error("Failed to generate preview:", error);
    }
  };

  const endPreview = () => setPreviewing(false);

  const save = () =>
    runSave(async () => {
      const text = currentTerms();
      autoSave.cancel();
      try {
        await commands.updateTrustTerms(trustId, text);
        knowTerms(text);
        setEditing(false);
        setPreviewing(false);
        notifyRef.current({ title: "Saved", message: "Terms saved successfully!", icon: "success" });
      } catch (error) {
        console.error("Failed to save terms:", error);
        notifyRef.current({ title: "Save Failed", message: `Failed to save terms: ${String(error)}`, icon: "error" });
      }
    });

  /**
   * Leaves the editor for the stored text: what was typed since the last save is dropped,
   * its pending auto-save with it, and nothing is written. The text last known stored shows
   * at once; the stored text read again replaces it.
   */
  const cancel = async () => {
    autoSave.cancel();
    knowTerms(baseline.current);
    setEditing(false);
    setPreviewing(false);
    await reload(trustId);
  };

  /** Terms regenerated and stored elsewhere (the clause editor) replace the text, also in the editor. */
  const replaceTerms = (text: string) => {
    autoSave.cancel();
    knowTerms(text);
    editor.current?.setText(text);
  };

  return {
    terms,
    editing,
    previewing,
    previewText,
    saving,
    autoSaveStatus: autoSave.status,
    editor,
    onEdit,
    startEditing,
    preview,
    endPreview,
    save,
    cancel,
    replaceTerms,
  };
}
