import { useState, type FormEvent } from "react";
import { useAppStore } from "../core/appStore";
import { LockoutCountdown } from "./LockoutCountdown";
import { refusedPassphraseText } from "./passphrase";
import { PassphraseEntryForm } from "./PassphraseEntryForm";
import { errorText, SecurityCard } from "./SecurityCard";
import { useLockout } from "./useLockout";

export interface LockScreenProps {
  onUnlock?: () => void;
  onForgotPassphrase: () => void;
}

/** Shown while the app is locked; counts down a lock-out after too many failed attempts. */
export function LockScreen({ onUnlock, onForgotPassphrase }: LockScreenProps) {
  const unlock = useAppStore((s) => s.unlock);

  const [passphrase, setPassphrase] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const { lockedOut, time } = useLockout();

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
      setError(refusedPassphraseText(reply));
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  }

  const buttonText = busy ? "Unlocking..." : lockedOut ? `${time} remaining` : "Unlock";

  return (
    <SecurityCard badge="lock" heading="Vellacorde Locked" line="Enter your passphrase to continue" error={error}>
      {lockedOut && <LockoutCountdown time={time} />}

      <PassphraseEntryForm
        passphrase={passphrase}
        onChange={setPassphrase}
        onSubmit={submit}
        busy={busy}
        lockedOut={lockedOut}
        buttonText={buttonText}
      />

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
