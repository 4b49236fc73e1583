import { useEffect, useRef, useState } from "react";
import { useAppStore } from "../core/appStore";
import { NewPassphraseForm, type NewPassphraseTexts } from "./NewPassphraseForm";
import { RecoveryCodesDialog } from "./RecoveryCodesDialog";
import { errorText, SecurityCard } from "./SecurityCard";
import { useSingleFlight } from "../shared/useSingleFlight";

const TEXTS: NewPassphraseTexts = {
  passphraseLabel: "Passphrase",
  passphrasePlaceholder: "Create a passphrase",
  confirmLabel: "Confirm Passphrase",
  confirmPlaceholder: "Confirm your passphrase",
  submit: "Set Passphrase",
  submitting: "Setting Passphrase...",
};

/** First start: the passphrase is chosen, then the recovery codes are shown once. */
export function PassphraseSetup({ onComplete }: { onComplete: () => void }) {
  const setPassphrase = useAppStore((s) => s.setPassphrase);
  const getRecoveryCodes = useAppStore((s) => s.getRecoveryCodes);

  const [error, setError] = useState("");
  const { busy, run } = useSingleFlight();
  const [codes, setCodes] = useState<string[]>([]);
  const [codesOpen, setCodesOpen] = useState(false);
  // Once set, a second submit (after the codes could not be fetched) only fetches the codes:
  // the native half refuses a second set.
  const passphraseSet = useRef(false);
  const [retry, setRetry] = useState(false);

  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);

  // One press at a time: the guard holds from the press until the reply is acted on.
  const submit = (passphrase: string) =>
    run(async () => {
      try {
        if (!passphraseSet.current) {
          await setPassphrase(passphrase);
          passphraseSet.current = true;
          setRetry(true);
        }
        const received = await getRecoveryCodes();
        setCodes(received);
        setCodesOpen(true);
      } catch (failure) {
        setError(errorText(failure));
      }
    });

  return (
    <SecurityCard
      badge="setup"
      heading="Secure Your Vellacorde"
      line="Create a passphrase to protect your data"
      error={error}
    >
      <NewPassphraseForm
        texts={TEXTS}
        busy={busy}
        guidance
        passphraseRef={field}
        retry={retry}
        onError={setError}
        onSubmit={submit}
      />

      <div className="mt-6 rounded-lg border border-yellow-200 bg-yellow-50 p-3 text-sm text-yellow-800 dark:border-yellow-800 dark:bg-yellow-900/30 dark:text-yellow-200">
        <strong>Important:</strong> Your passphrase cannot be recovered if forgotten. Please remember it.
      </div>

      <RecoveryCodesDialog isOpen={codesOpen} codes={codes} onClose={onComplete} />
    </SecurityCard>
  );
}
