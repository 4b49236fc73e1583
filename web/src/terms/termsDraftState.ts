// What the terms panel shows of one trust's terms and how each event changes it: the loads of
// the stored text, the user's typing, the editor opened and left, the preview, the saves. Pure:
// the panel's hook runs the commands and reports their answers here.

/** Names one load of the stored terms; only the newest load's answer is taken. */
export type LoadToken = object;

export interface TermsDraftState {
  /** The trust whose terms these are ("" once the panel has let them go). */
  trustId: string;
  /** The text the panel shows; while the user types, the editor holds what is newer. */
  terms: string;
  /** The text as last read, generated or stored, without the typing since: what Cancel shows. */
  baseline: string;
  /** The user has typed since the text was last known: a load must not replace it. */
  typed: boolean;
  editing: boolean;
  previewing: boolean;
  previewText: string;
  /** The load still running, if any. */
  loading: LoadToken | null;
  /** "Edit Document" was pressed during a load: the editor opens on its answer. */
  editWhenLoaded: boolean;
}

export type TermsDraftAction =
  /** The panel reads the terms of `trustId`; `known` (the page's copy) shows at once when it shows nothing. */
  | { type: "loadStarted"; trustId: string; known: string; token: LoadToken }
  /** A load answered: the stored text, else generated terms, else null when neither came. */
  | { type: "loadAnswered"; token: LoadToken; text: string | null }
  /** The panel lets the trust's terms go (another trust, or the panel closes). */
  | { type: "released" }
  /** The user changed the text in the editor. */
  | { type: "typed" }
  | { type: "editPressed" }
  | { type: "previewShown"; text: string }
  | { type: "previewEnded" }
  /** An auto-save of `trustId` stored `text`. */
  | { type: "autoSaved"; trustId: string; text: string }
  /** The explicit Save stored `text`. */
  | { type: "saved"; text: string }
  /** Cancel: back to the text last known, while `token` reads the stored text again. */
  | { type: "cancelled"; token: LoadToken }
  /** Terms stored elsewhere (the clause editor) replace the text. */
  | { type: "replaced"; text: string };

export function usableTerms(text: string | null | undefined): text is string {
  return typeof text === "string" && text.trim() !== "";
}

/**
 * The first state: `known` is the page's copy of the stored terms; `kept` is the editor's text
 * handed back after the app lock, which opens the editor on it and counts as typed.
 */
export function initialTermsDraft(trustId: string, known: string, kept?: string): TermsDraftState {
  return {
    trustId,
    terms: kept ?? known,
    baseline: known,
    typed: kept !== undefined,
    editing: kept !== undefined,
    previewing: false,
    previewText: "",
    loading: null,
    editWhenLoaded: false,
  };
}

const known = (state: TermsDraftState, text: string): TermsDraftState => ({
  ...state,
  terms: text,
  baseline: text,
  typed: false,
});

export function termsDraftReducer(state: TermsDraftState, action: TermsDraftAction): TermsDraftState {
  switch (action.type) {
    case "loadStarted": {
      const next = { ...state, trustId: action.trustId, loading: action.token };
      // After the text was emptied (another trust in the same panel), known terms show at once.
      return state.terms === "" && usableTerms(action.known) ? known(next, action.known) : next;
    }
    case "loadAnswered": {
      if (action.token !== state.loading) return state;
      let next: TermsDraftState = { ...state, loading: null, editWhenLoaded: false };
      // Text the user typed meanwhile wins over the answer.
      if (action.text !== null && !state.typed) next = known(next, action.text);
      return state.editWhenLoaded ? { ...next, editing: true } : next;
    }
    case "released":
      return initialTermsDraft("", "");
    case "typed":
      return state.typed ? state : { ...state, typed: true };
    case "editPressed":
      // The editor never opens on the text drawn before the load answers: the page's copy may
      // be older than what is stored, and typing over it would store that older text.
      if (state.loading !== null) return state.editWhenLoaded ? state : { ...state, editWhenLoaded: true };
      return state.editing ? state : { ...state, editing: true };
    case "previewShown":
      return { ...state, previewText: action.text, previewing: true };
    case "previewEnded":
      return { ...state, previewing: false };
    case "autoSaved":
      return action.trustId === state.trustId ? { ...state, baseline: action.text } : state;
    case "saved":
      return { ...known(state, action.text), editing: false, previewing: false };
    case "cancelled":
      return {
        ...known(state, state.baseline),
        editing: false,
        previewing: false,
        loading: action.token,
        editWhenLoaded: false,
      };
    case "replaced":
      return known(state, action.text);
  }
}
