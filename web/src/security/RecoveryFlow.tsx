import { useEffect, useId, useRef, useState, type FormEvent } from "react";
import { useAppStore } from "../core/appStore";
import { commands } from "../core/commands";
import type { MaskSpec } from "../shared/maskedEdit";
import { MaskedInput } from "../shared/MaskedInput";
import { formatRecoveryCode, plainRecoveryCode } from "./passphrase";
import { NewPassphraseForm, type NewPassphraseTexts } from "./NewPassphraseForm";
import { errorText, INPUT_CLASS, LABEL_CLASS, PRIMARY_BUTTON_CLASS, SecurityCard } from "./SecurityCard";
import { useSingleFlight } from "../shared/useSingleFlight";

const RECOVERY_CODE_MASK: MaskSpec = {
  format: formatRecoveryCode,
  keeps: (ch) => /^[A-Za-z0-9]$/.test(ch),
  maxKept: 12,
};

type Step = "code" | "passphrase" | "success";

const CODE_LENGTH = 12;

const NEW_PASSPHRASE_TEXTS: NewPassphraseTexts = {
  passphraseLabel: "New Passphrase",
  passphrasePlaceholder: "Create a new passphrase",
  confirmLabel: "Confirm New Passphrase",
  confirmPlaceholder: "Confirm new passphrase",
  submit: "Reset Passphrase",
  submitting: "Resetting...",
};

const BACK_BUTTON_CLASS =
  "mt-4 w-full rounded-lg px-4 py-2 text-sm font-medium text-gray-600 hover:bg-gray-100 hover:text-gray-900 dark:text-gray-400 dark:hover:bg-slate-700 dark:hover:text-white";

export interface RecoveryFlowProps {
  onComplete: () => void;
  onCancel: () => void;
  /** The name of the button that goes back to the screen the flow was opened from. */
  backLabel?: string;
}

/** A new passphrase in exchange for a one-time recovery code, then unlocked with it. */
export function RecoveryFlow({ onComplete, onCancel, backLabel = "Back to Lock Screen" }: RecoveryFlowProps) {
  const unlock = useAppStore((s) => s.unlock);

  const [step, setStep] = useState<Step>("code");
  const [code, setCode] = useState("");
  const [error, setError] = useState("");
  const { busy, run } = useSingleFlight();
  // The code is spent once the reset went through: a retry after a failed unlock only unlocks.
  const resetTo = useRef<string | null>(null);
  const [resetDone, setResetDone] = useState(false);

  const codeField = useRef<HTMLInputElement>(null);
  const passphraseField = useRef<HTMLInputElement>(null);
  const continueButton = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (step === "code") codeField.current?.focus();
    else if (step === "passphrase") passphraseField.current?.focus();
    else continueButton.current?.focus();
  }, [step]);

  const codeId = useId();
  const plainCode = plainRecoveryCode(code);

  async function verify(event: FormEvent) {
    event.preventDefault();
    if (plainCode.length !== CODE_LENGTH) return;
    setError("");
    // One press at a time: the guard holds from the press until the reply is acted on.
    await run(async () => {
      try {
        const valid = await commands.verifyRecoveryCode(plainCode);
        if (valid === true) {
          setStep("passphrase");
        } else {
          setError("Invalid or already used recovery code");
        }
      } catch (failure) {
        setError(errorText(failure));
      }
    });
  }

  // One press at a time: the guard holds from the press until the reply is acted on.
  const reset = (passphrase: string) =>
    run(async () => {
      try {
        if (resetTo.current === null) {
          await commands.resetPassphraseWithRecovery(plainCode, passphrase);
          resetTo.current = passphrase;
          setResetDone(true);
        }
        await unlock(resetTo.current);
        // Spent and used: neither the code nor the new passphrase stays in the page's state.
        resetTo.current = null;
        setCode("");
        setStep("success");
      } catch (failure) {
        setError(errorText(failure));
      }
    });

  if (step === "success") {
    return (
      <SecurityCard
        badge="success"
        heading="Recovery Successful"
        line="Your passphrase has been reset. You are now unlocked."
      >
        <button ref={continueButton} type="button" onClick={onComplete} className={PRIMARY_BUTTON_CLASS}>
          Continue
        </button>
      </SecurityCard>
    );
  }

  const back = (
    <button type="button" onClick={onCancel} className={BACK_BUTTON_CLASS}>
      {backLabel}
    </button>
  );

  if (step === "code") {
    return (
      <SecurityCard badge="recovery" heading="Recover Access" line="Enter one of your recovery codes" error={error}>
        <form onSubmit={verify} className="space-y-4" noValidate>
          <div>
            <label htmlFor={codeId} className={LABEL_CLASS}>
              Recovery Code
            </label>
            <MaskedInput
              ref={codeField}
              id={codeId}
              type="text"
              autoComplete="off"
              autoCapitalize="characters"
              spellCheck={false}
              placeholder="XXXX-XXXX-XXXX"
              mask={RECOVERY_CODE_MASK}
              value={code}
              onValueChange={setCode}
              className={`${INPUT_CLASS} text-center font-mono text-lg tracking-widest`}
            />
          </div>
          <button type="submit" disabled={busy || plainCode.length !== CODE_LENGTH} className={PRIMARY_BUTTON_CLASS}>
            {busy ? "Verifying..." : "Verify Code"}
          </button>
        </form>
        {back}
      </SecurityCard>
    );
  }

  return (
    <SecurityCard
      badge="recovery"
      heading="Create New Passphrase"
      line="Choose a new passphrase for your account"
      error={error}
    >
      <NewPassphraseForm
        texts={NEW_PASSPHRASE_TEXTS}
        busy={busy}
        passphraseRef={passphraseField}
        onError={setError}
        onSubmit={reset}
        retry={resetDone}
      />
      {back}
    </SecurityCard>
  );
}
