import { useCallback, useEffect, useRef, useState } from "react";

/**
 * What a screen shows for one key (a route's id): fetched when the key changes and again on
 * reload(). A reply for a key the screen no longer shows is dropped, so it cannot overwrite
 * what is shown; a failure is only logged and the screen keeps what it had.
 */
export function useKeyedLoad<T>(key: string | undefined, fetch: (key: string) => Promise<T>, failure: string) {
  const [data, setData] = useState<T | null>(null);
  const [loading, setLoading] = useState(true);
  const shownKey = useRef(key);
  shownKey.current = key;
  const fetchRef = useRef(fetch);
  fetchRef.current = fetch;

  const reload = useCallback(async () => {
    if (!key) return;
    try {
      const value = await fetchRef.current(key);
      if (shownKey.current === key) setData(value);
    } catch (error) {
      console.error(failure, error);
    } finally {
      if (shownKey.current === key) setLoading(false);
    }
  }, [key, failure]);

  useEffect(() => {
    if (!key) {
      setLoading(false);
      return;
    }
    void reload();
  }, [key, reload]);

  return { data, setData, loading, reload };
}
