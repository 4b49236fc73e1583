// One trust's terms text as the panel shows and edits it: loading the stored text (or fresh
// terms when none is stored), the editing and preview states, the auto-save after a pause,
// the explicit Save, and Cancel back to the stored text.
import { useCallback, useEffect, useReducer, useRef, useState } from "react";
import { commands } from "../core/commands";
import { useSettingsStore } from "../core/settingsStore";
import { useLockKeeper } from "../shared/drafts";
import type { ResultIcon } from "../shared/ResultModal";
import { useDebouncedSave } from "../shared/useDebouncedSave";
import { useSingleFlight } from "../shared/useSingleFlight";
import {
  initialTermsDraft,
  termsDraftReducer,
  usableTerms,
  type LoadToken,
  type TermsDraftState,
} from "./termsDraftState";
import type { VariableEditorHandle } from "./VariableEditor";

export interface Notice {
  title: string;
  message: string;
  icon: ResultIcon;
}

const AUTO_SAVE_MS = 3000;

/** The page's copy of the terms, "" when it holds none worth drawing. */
const knownText = (text: string | null | undefined): string => (usableTerms(text) ? text : "");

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
  const kept = useLockKeeper<{ text: string }>(`terms-editor:${trustId}`, (): { text: string } | undefined =>
    latest.current.editing ? { text: currentTerms() } : undefined,
  );
  const [state, dispatch] = useReducer(termsDraftReducer, undefined, (): TermsDraftState =>
    initialTermsDraft(trustId, knownText(knownTerms), kept?.text),
  );
  // The state as last drawn, for what runs outside a render (the lock, the saves).
  const latest = useRef<TermsDraftState>(state);
  latest.current = state;
  const { busy: saving, run: runSave } = useSingleFlight();
  // Read once: a change in the settings applies to panels opened afterwards.
  const [autoSaveEnabled] = useState(() => useSettingsStore.getState().autoSave);

  const editor = useRef<VariableEditorHandle>(null);
  // Reads the editor's text; set by the user's first change since the text was last known,
  // so a keystroke never has to read a long text. Kept text counts as typed.
  const unread = useRef<(() => string) | null>(kept ? () => kept.text : null);
  const notifyRef = useRef(notify);
  notifyRef.current = notify;

  /** The latest terms text, the user's unsaved typing included. */
  const currentTerms = (): string => (unread.current ? unread.current() : latest.current.terms);

  const runAutoSave = (forTrust: string) => {
    const text = currentTerms();
    return autoSave.track(async () => {
      try {
        await commands.updateTrustTerms(forTrust, text);
        dispatch({ type: "autoSaved", trustId: forTrust, text });
        return true;
      } catch (error) {
        console.error("Debounced terms save failed:", error);
        return false;
      }
    });
  };
  const autoSave = useDebouncedSave(AUTO_SAVE_MS, runAutoSave);
  // The same functions every render (the save's methods are made once).
  const { flush: flushAutoSave, cancel: cancelAutoSave } = autoSave;

  /**
   * Reads the trust's stored terms, or freshly generated ones when none are stored (never
   * storing those), and hands the answer to the state under `token`.
   */
  const load = useCallback(async (forTrust: string, token: LoadToken) => {
    let text: string | null = null;
    try {
      const stored = (await commands.getTrust(forTrust))?.terms;
      if (usableTerms(stored)) text = stored;
    } catch (error) {
      console.error("Failed to load saved terms:", error);
    }
    if (text === null) {
      try {
        const generated = await commands.generateTerms(forTrust);
        if (typeof generated === "string") text = generated;
      } catch (error) {
        console.error("Failed to generate terms:", error);
      }
    }
    dispatch({ type: "loadAnswered", token, text });
  }, []);

  const knownTermsRef = useRef(knownTerms);
  knownTermsRef.current = knownTerms;

  // Loading, for the panel's trust; typed text still waiting is written first, to its trust.
  useEffect(() => {
    const token: LoadToken = {};
    dispatch({ type: "loadStarted", trustId, known: knownText(knownTermsRef.current), token });
    void load(trustId, token);
    return () => {
      void flushAutoSave();
      unread.current = null;
      dispatch({ type: "released" });
    };
  }, [trustId, load, flushAutoSave]);

  const onEdit = (read: () => string) => {
    unread.current = read;
    if (!latest.current.typed) dispatch({ type: "typed" });
    if (autoSaveEnabled) autoSave.schedule(trustId);
  };

  const startEditing = () => dispatch({ type: "editPressed" });

  const preview = async () => {
    try {
      const text = await commands.generateTermsPreview(trustId);
      dispatch({ type: "previewShown", text });
    } catch (error) {
      console.error("Failed to generate preview:", error);
    }
  };

  const endPreview = () => dispatch({ type: "previewEnded" });

  const save = () =>
    runSave(async () => {
      const text = currentTerms();
      cancelAutoSave();
      try {
        await commands.updateTrustTerms(trustId, text);
        unread.current = null;
        dispatch({ type: "saved", text });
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
    cancelAutoSave();
    unread.current = null;
    const token: LoadToken = {};
    dispatch({ type: "cancelled", token });
    await load(trustId, token);
  };

  /** Terms regenerated and stored elsewhere (the clause editor) replace the text, also in the editor. */
  const replaceTerms = (text: string) => {
    cancelAutoSave();
    unread.current = null;
    dispatch({ type: "replaced", text });
    editor.current?.setText(text);
  };

  return {
    terms: state.terms,
    editing: state.editing,
    previewing: state.previewing,
    previewText: state.previewText,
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
