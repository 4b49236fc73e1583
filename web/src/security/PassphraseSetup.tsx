import { useEffect, useRef, useState, type FormEvent } from "react";
import { useAppStore } from "../core/appStore";
import { passphraseRequirements, passphraseStrength } from "./passphrase";
import { PassphraseFields, passphrasePairError } from "./PassphraseFields";
import { RecoveryCodesDialog } from "./RecoveryCodesDialog";
import { errorText, PRIMARY_BUTTON_CLASS, SecurityCard } from "./SecurityCard";
import { useSingleFlight } from "../shared/useSingleFlight";

const TEXT_COLORS = {
  1: "text-red-600 dark:text-red-400",
  2: "text-yellow-600 dark:text-yellow-400",
  3: "text-green-600 dark:text-green-400",
} as const;

function Requirement({ met, children }: { met: boolean; children: string }) {
  return (
    <li className="flex items-center gap-2">
      <span
        role="img"
        aria-label={met ? "Met" : "Not met"}
        className={met ? "text-green-600" : "text-gray-400"}
      >
        {met ? "✓" : "✗"}
      </span>
      <span className={met ? "text-gray-800 dark:text-gray-200" : "text-gray-500 dark:text-gray-400"}>{children}</span>
    </li>
  );
}

/** First start: the passphrase is chosen, then the recovery codes are shown once. */
export function PassphraseSetup({ onComplete }: { onComplete: () => void }) {
  const setPassphrase = useAppStore((s) => s.setPassphrase);
  const getRecoveryCodes = useAppStore((s) => s.getRecoveryCodes);

  const [passphrase, setPassphraseText] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [error, setError] = useState("");
  const { busy, run } = useSingleFlight();
  const [codes, setCodes] = useState<string[]>([]);
  const [codesOpen, setCodesOpen] = useState(false);
  // Once set, a second submit (after the codes could not be fetched) only fetches the codes:
  // the native half refuses a second set.
  const passphraseSet = useRef(false);

  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);

  const strength = passphraseStrength(passphrase);
  const met = passphraseRequirements(passphrase);
  const matches = passphrase !== "" && passphrase === confirmation;

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (passphrase === "" || confirmation === "") return;
    setError("");
    const invalid = passphrasePairError(passphrase, confirmation);
    if (invalid) {
      setError(invalid);
      return;
    }
    // One press at a time: the guard holds from the press until the reply is acted on.
    await run(async () => {
      try {
        if (!passphraseSet.current) {
          await setPassphrase(passphrase);
          passphraseSet.current = true;
        }
        const received = await getRecoveryCodes();
        setCodes(received);
        setCodesOpen(true);
      } catch (failure) {
        setError(errorText(failure));
      }
    });
  }

  return (
    <SecurityCard
      badge="setup"
      heading="Secure Your Vellacorde"
      line="Create a passphrase to protect your data"
      error={error}
    >
      <form onSubmit={submit} className="space-y-4" noValidate>
        <PassphraseFields
          passphrase={passphrase}
          confirmation={confirmation}
          onPassphraseChange={setPassphraseText}
          onConfirmationChange={setConfirmation}
          passphraseLabel="Passphrase"
          passphrasePlaceholder="Create a passphrase"
          confirmLabel="Confirm Passphrase"
          confirmPlaceholder="Confirm your passphrase"
          passphraseRef={field}
        >
          {strength && (
            <div className="mt-2">
              <div aria-hidden="true" className="flex gap-1">
                {([1, 2, 3] as const).map((bar) => (
                  <div
                    key={bar}
                    className={`h-1.5 flex-1 rounded-full ${
                      strength.level >= bar ? strength.color : "bg-gray-200 dark:bg-slate-600"
                    }`}
                  />
                ))}
              </div>
              <p className={`mt-1 text-xs font-medium ${TEXT_COLORS[strength.level]}`}>{strength.label}</p>
            </div>
          )}
        </PassphraseFields>

        <div className="rounded-lg bg-gray-50 p-3 text-sm dark:bg-slate-700/50">
          <p className="mb-2 font-medium text-gray-700 dark:text-gray-300">Requirements:</p>
          <ul className="space-y-1">
            <Requirement met={met.length}>At least 8 characters</Requirement>
            <Requirement met={met.number}>Include a number</Requirement>
            <Requirement met={met.symbol}>Include a symbol</Requirement>
            <Requirement met={matches}>Passphrases match</Requirement>
          </ul>
        </div>

        <button
          type="submit"
          disabled={busy || passphrase === "" || confirmation === ""}
          className={PRIMARY_BUTTON_CLASS}
        >
          {busy ? "Setting Passphrase..." : "Set Passphrase"}
        </button>
      </form>

      <div className="mt-6 rounded-lg border border-yellow-200 bg-yellow-50 p-3 text-sm text-yellow-800 dark:border-yellow-800 dark:bg-yellow-900/30 dark:text-yellow-200">
        <strong>Important:</strong> Your passphrase cannot be recovered if forgotten. Please remember it.
      </div>

      <RecoveryCodesDialog isOpen={codesOpen} codes={codes} onClose={onComplete} />
    </SecurityCard>
  );
}
