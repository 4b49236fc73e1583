// The values the user has revealed on the detail page, each keyed by record id, a hyphen and
// the field name. They stay revealed across tabs while the page is shown, so they live with the
// page; each masked row subscribes to its own key, so one toggle draws one row again.
import { createContext, useCallback, useContext } from "react";
import { createStore, useStore, type StoreApi } from "zustand";

export interface RevealedValues {
  keys: ReadonlySet<string>;
  toggle(key: string): void;
  clear(): void;
}

export type RevealedValuesStore = StoreApi<RevealedValues>;

export function createRevealedValues(): RevealedValuesStore {
  return createStore<RevealedValues>()((set) => ({
    keys: new Set(),
    toggle(key) {
      set(({ keys }) => {
        const next = new Set(keys);
        if (next.has(key)) next.delete(key);
        else next.add(key);
        return { keys: next };
      });
    },
    clear() {
      set({ keys: new Set() });
    },
  }));
}

export const RevealedValuesContext = createContext<RevealedValuesStore | null>(null);

/** Whether one value is revealed, and its toggle. */
export function useRevealed(key: string): [boolean, () => void] {
  const store = useContext(RevealedValuesContext);
  if (store === null) throw new Error("useRevealed needs the detail page's revealed values");
  const revealed = useStore(store, (s) => s.keys.has(key));
  const toggle = useCallback(() => store.getState().toggle(key), [store, key]);
  return [revealed, toggle];
}
