import { useCallback, useEffect, useRef } from "react";
import { useAppStore } from "../core/appStore";

const WATCHED_EVENTS = ["mousedown", "mousemove", "keydown", "scroll", "touchstart"] as const;

/**
 * Locks the app after `inactivityTimeout` minutes without input. Idle while locked, with the
 * app lock off or with the timeout 0; any watched input restarts the full period.
 */
export function InactivityLock(): () => void {
  const isLocked = useAppStore((s) => s.isLocked);
  const appLockEnabled = useAppStore((s) => s.appLockEnabled);
  const inactivityTimeout = useAppStore((s) => s.inactivityTimeout);
  const lock = useAppStore((s) => s.lock);

  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // The live lock state: a restart that comes after locking must not arm a new timer.
  const lockedNow = useRef(isLocked);
  lockedNow.current = isLocked;

  const clear = () => {
    if (timer.current !== null) {
      clearTimeout(timer.current);
      timer.current = null;
    }
  };

  const resetTimer = useCallback(() => {
    clear();
    if (lockedNow.current || !appLockEnabled || inactivityTimeout === 0) return;
    timer.current = setTimeout(
      () => {
        timer.current = null;
        void lock();
      },
      inactivityTimeout * 60 * 1000,
    );
  }, [appLockEnabled, inactivityTimeout, lock]);

  useEffect(() => {
    if (isLocked || !appLockEnabled || inactivityTimeout === 0) return;
    resetTimer();
    const options: AddEventListenerOptions = { passive: true };
    for (const name of WATCHED_EVENTS) document.addEventListener(name, resetTimer, options);
    return () => {
      clear();
      for (const name of WATCHED_EVENTS) document.removeEventListener(name, resetTimer, options);
    };
  }, [isLocked, appLockEnabled, inactivityTimeout, resetTimer]);

  return resetTimer;
}
