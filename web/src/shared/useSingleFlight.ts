import { useCallback, useEffect, useRef, useState } from "react";

export interface RunOptions {
  /**
   * The screen moves on after a success (navigation, the form goes away): keep the guard
   * closed, so that a click landing between the reply and the move sends nothing.
   */
  holdAfterSuccess?: boolean;
}

/**
 * Guards the button of one write: from the first press until its reply has been acted on
 * (the follow-up inside `action`: a reload, the form reset, the dialog closed), further
 * presses send nothing. The guard is a ref, so it also holds for a second click delivered in
 * the same tick as the first, before React has drawn the button disabled; `busy` disables it.
 */
export function useSingleFlight() {
  const running = useRef(false);
  const mounted = useRef(true);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const run = useCallback(async (action: () => Promise<unknown> | unknown, options: RunOptions = {}) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    let hold = false;
    try {
      await action();
      hold = options.holdAfterSuccess === true;
    } finally {
      if (!hold) {
        running.current = false;
        if (mounted.current) setBusy(false);
      }
    }
  }, []);

  return { busy, run };
}
