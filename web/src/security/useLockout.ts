import { useEffect, useState } from "react";
import { useAppStore } from "../core/appStore";
import { formatCountdown } from "./passphrase";

const TICK_MS = 1000;

function unixNow(): number {
  return Math.floor(Date.now() / 1000);
}

/** The running unlock lock-out, ticking each second: whether one runs and its time left as m:ss. */
export function useLockout() {
  const lockoutUntil = useAppStore((s) => s.lockoutUntil);
  const [now, setNow] = useState(unixNow);

  useEffect(() => {
    const timer = setInterval(() => setNow(unixNow()), TICK_MS);
    return () => clearInterval(timer);
  }, []);
  // A new lock-out end is measured from this second, not from the last tick.
  useEffect(() => setNow(unixNow()), [lockoutUntil]);

  const remaining = lockoutUntil === null ? null : Math.max(0, lockoutUntil - now);
  return {
    lockedOut: remaining !== null && remaining > 0,
    time: remaining === null ? "" : formatCountdown(remaining),
  };
}
