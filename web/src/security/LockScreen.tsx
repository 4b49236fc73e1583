import { useEffect, useRef, useState, type FormEvent } from "react";
import { useAppStore } from "../core/appStore";
import { formatCountdown } from "./passphrase";
import { PasswordField } from "./PasswordField";
import { errorText, PRIMARY_BUTTON_CLASS, SecurityCard } from "./SecurityCard";

const ATTEMPTS_BEFORE_LOCKOUT = 3;
const TICK_MS = 1000;

function unixNow(): number {
  return Math.floor(Date.now() / 1000);
}

export interface LockScreenProps {
  onUnlock?: () => void;
  onForgotPassphrase: () => void;
}

/** Shown while the app is locked; counts down a lock-out after too many failed attempts. */
export function LockScreen({ onUnlock, onForgotPassphrase }: LockScreenProps) {
  const unlock = useAppStore((s) => s.unlock);
  const lockoutUntil = useAppStore((s) => s.lockoutUntil);

  const [passphrase, setPassphrase] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const [now, setNow] = useState(unixNow);

  useEffect(() => {
    const timer = setInterval(() => setNow(unixNow()), TICK_MS);
    return () => clearInterval(timer);
  }, []);
  // A new lock-out end is measured from this second, not from the last tick.
  useEffect(() => setNow(unixNow()), [lockoutUntil]);

  const remaining = lockoutUntil === null ? null : Math.max(0, lockoutUntil - now);
  const lockedOut = remaining !== null && remaining > 0;

  const field = useRef<HTMLInputElement>(null);
  // The field is disabled while busy or locked out; give it the focus back once usable.
  useEffect(() => {
    if (!busy && !lockedOut) field.current?.focus();
  }, [busy, lockedOut]);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy || lockedOut || passphrase === "") return;
    // The typed passphrase leaves the page's state as it is sent.
    const entered = passphrase;
    setPassphrase("");
    setError("");
    setBusy(true);
    try {
      const reply = await unlock(entered);
      if (reply.success) {
        onUnlock?.();
        return;
      }
      if (reply.lockout_seconds !== null && reply.lockout_seconds > 0) {
        setError(`Too many failed attempts. Try again in ${formatCountdown(reply.lockout_seconds)}`);
      } else {
        const left = ATTEMPTS_BEFORE_LOCKOUT - reply.failed_attempts;
        setError(`Incorrect passphrase. ${left} attempt${left === 1 ? "" : "s"} remaining.`);
      }
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  }

  const time = remaining === null ? "" : formatCountdown(remaining);
  const buttonText = busy ? "Unlocking..." : lockedOut ? `${time} remaining` : "Unlock";

  return (
    <SecurityCard badge="lock" heading="Vellacorde Locked" line="Enter your passphrase to continue" error={error}>
      {lockedOut && (
        // A timer, not a live region: the error box has announced the lock-out once, and the
        // digits change every second.
        <div
          role="timer"
          className="mb-4 rounded-lg border border-red-200 bg-red-50 p-4 text-center text-red-700 dark:border-red-800 dark:bg-red-900/30 dark:text-red-300"
        >
          <p className="font-semibold">Too many failed attempts</p>
          <p className="my-2 font-mono text-4xl font-bold">{time}</p>
          <p className="text-sm">Try again in</p>
        </div>
      )}

      <form onSubmit={submit} className="space-y-4" noValidate>
        <PasswordField
          label="Passphrase"
          placeholder="Enter your passphrase"
          autoComplete="current-password"
          value={passphrase}
          disabled={lockedOut || busy}
          onChange={setPassphrase}
          inputRef={field}
        />
        <button type="submit" disabled={lockedOut || busy || passphrase === ""} className={PRIMARY_BUTTON_CLASS}>
          {buttonText}
        </button>
      </form>

      <div className="mt-6 text-center text-sm">
        <p className="text-gray-500 dark:text-gray-400">Passphrase requires: 8+ characters, number, and symbol</p>
        <button
          type="button"
          onClick={onForgotPassphrase}
          className="mt-2 font-medium text-blue-600 hover:text-blue-800 hover:underline dark:text-blue-400"
        >
          Forgot passphrase?
        </button>
      </div>
    </SecurityCard>
  );
}
