// Unsaved input kept across the app lock. Locking takes every screen out of the document, so
// nothing typed stays readable behind the lock screen; what a screen registers here is held in
// memory only and handed back when the screen is drawn again after the unlock (the route is
// the same, so the same screens come back).
import { useLayoutEffect, useRef, useState, type Dispatch, type SetStateAction } from "react";
import { useAppStore } from "../core/appStore";
import { showsLockScreen } from "../core/stores/sessionSlice";
import { heldDrafts as held } from "./heldDrafts";

export { dropHeldDrafts } from "./heldDrafts";

/**
 * Keeps what `read` gives when the screen leaves the document for the lock screen (undefined:
 * nothing to keep), and returns what was kept for `key` when the screen is drawn again after
 * the unlock, else undefined. `key` names the screen and the thing edited (a trust id, a
 * record id), so that a draft never reaches another screen. Leaving a screen for any other
 * reason keeps nothing.
 */
export function useLockKeeper<T>(key: string, read: () => T | undefined): T | undefined {
  const [restored] = useState(() => held.get(key) as T | undefined);
  const readRef = useRef(read);
  readRef.current = read;

  // A layout effect: its cleanup runs as the screen leaves, before the screen's own effects
  // clean up (and empty) what `read` looks at.
  useLayoutEffect(() => {
    // Handed back once: a later visit to the same screen starts afresh.
    held.delete(key);
    return () => {
      if (!showsLockScreen(useAppStore.getState())) return;
      const value = readRef.current();
      if (value !== undefined) held.set(key, value);
    };
  }, [key]);

  return restored;
}

/**
 * A state of the screen, as `useState`, that outlives the app lock. The third member says
 * whether the value is one handed back after an unlock.
 */
export function useDraft<T>(key: string, initial: T | (() => T)): [T, Dispatch<SetStateAction<T>>, boolean] {
  const latest = useRef<T>(undefined as T);
  const restored = useLockKeeper<{ value: T }>(key, () => ({ value: latest.current }));
  const [value, setValue] = useState<T>(() =>
    restored ? restored.value : typeof initial === "function" ? (initial as () => T)() : initial,
  );
  latest.current = value;
  return [value, setValue, restored !== undefined];
}
