// The page's in-memory state, one store built from one slice per concern: the session (lock,
// passphrase, lock settings), the trusts, the records of the trust shown, and the view.
//
// Rule for failures: an action REJECTS (with the command's error, unchanged, and no state
// changed) when the screen that called it shows the outcome of what the user asked for:
// passphrase and unlock, recovery codes, lock settings, the unencrypted backup, creating a
// trust and every record write. An action REPORTS (logs "Failed to …:" with the error, keeps
// the state as it was and never rejects) when it only refreshes or keeps what is on screen:
// the start-up reading (which also records initError), lock, the trust reads, and the trust
// update and delete, whose screens re-read afterwards. `reported` and `rethrown` in
// stores/actions.ts are the two endings.
import { create } from "zustand";
import { createRecordsSlice, initialRecordsState, type RecordsSlice } from "./stores/recordsSlice";
import { createSessionSlice, initialSessionState, type SessionSlice } from "./stores/sessionSlice";
import { createTrustsSlice, initialTrustsState, type TrustsSlice } from "./stores/trustsSlice";
import { createViewSlice, initialViewState, type ViewSlice } from "./stores/viewSlice";

export type { Flusher } from "./stores/sessionSlice";
export type { TrustChanges } from "./stores/trustsSlice";
export type { RecordsSlice, SessionSlice, TrustsSlice, ViewSlice };

export type AppState = SessionSlice & TrustsSlice & RecordsSlice & ViewSlice;

export const initialAppState = {
  ...initialTrustsState,
  ...initialRecordsState,
  ...initialViewState,
  ...initialSessionState,
};

export const useAppStore = create<AppState>()((...a) => ({
  ...createSessionSlice(...a),
  ...createTrustsSlice(...a),
  ...createRecordsSlice(...a),
  ...createViewSlice(...a),
}));
