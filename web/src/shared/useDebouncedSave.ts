import { useEffect, useRef, useState } from "react";
import { useAppStore } from "../core/appStore";

export type SaveStatus = "idle" | "saving" | "saved";

/** How long "saved" stays shown after the last write ended well. */
const SAVED_MARK_MS = 2000;

/**
 * A write that waits until edits pause, for the key (a trust id) it was asked for, with the
 * saving/saved status the screen shows. A pending write is never dropped silently: flush()
 * runs it at once, and the app's lock runs flush() before locking. `write` is what a due or
 * flushed write does; it reports its outcome through track().
 */
export function useDebouncedSave(delayMs: number, write: (key: string) => Promise<void>) {
  const [status, setStatus] = useState<SaveStatus>("idle");
  const pending = useRef<{ key: string; timer: ReturnType<typeof setTimeout> } | null>(null);
  const savedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const running = useRef(0);
  const mounted = useRef(true);
  const writeRef = useRef(write);
  writeRef.current = write;

  const show = (next: SaveStatus) => {
    if (mounted.current) setStatus(next);
  };

  const api = useRef({
    /** (Re)starts the wait for a write of this key. */
    schedule(key: string) {
      api.cancel();
      pending.current = {
        key,
        timer: setTimeout(() => {
          pending.current = null;
          void writeRef.current(key);
        }, delayMs),
      };
    },
    /** Drops the pending write; with a key, only when it is for that key. */
    cancel(key?: string) {
      if (!pending.current || (key !== undefined && pending.current.key !== key)) return;
      clearTimeout(pending.current.timer);
      pending.current = null;
    },
    /** Runs a pending write at once instead of waiting for its timer. */
    flush(): Promise<void> {
      const due = pending.current;
      if (!due) return Promise.resolve();
      api.cancel();
      return writeRef.current(due.key);
    },
    /**
     * Shows "saving" while a write runs; once none is running, "saved" for a moment when the
     * last one answered true, else nothing.
     */
    async track(work: () => Promise<boolean>): Promise<void> {
      running.current += 1;
      clearTimeout(savedTimer.current);
      show("saving");
      let ok = false;
      try {
        ok = await work();
      } finally {
        running.current -= 1;
      }
      if (running.current > 0) return;
      if (!ok) {
        show("idle");
        return;
      }
      show("saved");
      savedTimer.current = setTimeout(() => show("idle"), SAVED_MARK_MS);
    },
    isMounted: () => mounted.current,
  }).current;

  useEffect(() => {
    mounted.current = true;
    const unregister = useAppStore.getState().registerFlusher(() => api.flush());
    return () => {
      mounted.current = false;
      clearTimeout(savedTimer.current);
      unregister();
    };
  }, [api]);

  return { status, ...api };
}
