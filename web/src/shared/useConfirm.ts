import { useCallback, useRef, useState } from "react";

export interface ConfirmState {
  message: string;
  onConfirm: () => void;
}

/** A promise-shaped confirmation: confirm(message) resolves true on confirm, false on cancel. */
export function useConfirm() {
  const [confirmState, setConfirmState] = useState<ConfirmState | null>(null);
  const resolver = useRef<((answer: boolean) => void) | null>(null);

  const confirm = useCallback((message: string) => {
    resolver.current?.(false);
    return new Promise<boolean>((resolve) => {
      resolver.current = resolve;
      setConfirmState({
        message,
        onConfirm: () => {
          resolver.current = null;
          setConfirmState(null);
          resolve(true);
        },
      });
    });
  }, []);

  const cancel = useCallback(() => {
    const resolve = resolver.current;
    resolver.current = null;
    setConfirmState(null);
    resolve?.(false);
  }, []);

  return { confirm, confirmState, cancel };
}
