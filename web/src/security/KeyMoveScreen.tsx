import { useState, type FormEvent } from "react";
import { useAppStore } from "../core/appStore";
import { useSingleFlight } from "../shared/useSingleFlight";
import { LockoutCountdown } from "./LockoutCountdown";
import { refusedPassphraseText } from "./passphrase";
import { PassphraseEntryForm } from "./PassphraseEntryForm";
import { errorText, SecurityCard } from "./SecurityCard";
import { useLockout } from "./useLockout";

const SECONDARY_BUTTON_CLASS =
  "mt-3 w-full rounded-lg border border-gray-300 px-4 py-3 font-semibold text-gray-700 hover:bg-gray-50 disabled:cursor-not-allowed disabled:text-gray-400 dark:border-slate-600 dark:text-gray-200 dark:hover:bg-slate-700";

export interface KeyMoveScreenProps {
  onForgotPassphrase: () => void;
}

/**
 * Asked once at a start that opened data of the older form with the keyring's key (the app
 * lock off): the passphrase moves the data to the stronger protection. "Not now" goes on as
 * before. A wrong passphrase counts toward the unlock's lock-out.
 */
export function KeyMoveScreen({ onForgotPassphrase }: KeyMoveScreenProps) {
  const moveDataKey = useAppStore((s) => s.moveDataKey);
  const postponeKeyMove = useAppStore((s) => s.postponeKeyMove);

  const [passphrase, setPassphrase] = useState("");
  const [error, setError] = useState("");
  const { busy, run } = useSingleFlight();
  const { lockedOut, time } = useLockout();

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (lockedOut || passphrase === "") return;
    // The typed passphrase leaves the page's state as it is sent.
    const entered = passphrase;
    await run(async () => {
      setPassphrase("");
      setError("");
      try {
        const reply = await moveDataKey(entered);
        // Moved: the store lets the app go on, and this screen goes away.
        if (!reply.success) setError(refusedPassphraseText(reply));
      } catch (failure) {
        setError(errorText(failure));
      }
    });
  }

  const buttonText = busy ? "Protecting..." : lockedOut ? `${time} remaining` : "Protect My Data";

  return (
    <SecurityCard
      badge="setup"
      heading="Stronger Protection"
      line="Your data moves to a stronger protection. Enter your passphrase once to finish; it won't be asked again."
      error={error}
    >
      {lockedOut && <LockoutCountdown time={time} />}

      <PassphraseEntryForm
        passphrase={passphrase}
        onChange={setPassphrase}
        onSubmit={submit}
        busy={busy}
        lockedOut={lockedOut}
        buttonText={buttonText}
      />
      <button type="button" onClick={postponeKeyMove} disabled={busy} className={SECONDARY_BUTTON_CLASS}>
        Not now
      </button>

      <div className="mt-6 text-center text-sm">
        <button
          type="button"
          onClick={onForgotPassphrase}
          disabled={busy}
          className="font-medium text-blue-600 hover:text-blue-800 hover:underline dark:text-blue-400"
        >
          Forgot passphrase?
        </button>
      </div>
    </SecurityCard>
  );
}
