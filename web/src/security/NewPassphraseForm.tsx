import { useState, type FormEvent, type Ref } from "react";
import { validatePassphrase } from "./passphrase";
import { PassphraseRequirements, StrengthMeter } from "./PassphraseGuidance";
import { PasswordField } from "./PasswordField";
import { PRIMARY_BUTTON_CLASS } from "./SecurityCard";

/** Why a new passphrase and its confirmation cannot be taken, or "" when they can. */
export function passphrasePairError(passphrase: string, confirmation: string): string {
  const invalid = validatePassphrase(passphrase);
  if (invalid) return invalid;
  if (passphrase !== confirmation) return "Passphrases do not match";
  return "";
}

export interface NewPassphraseTexts {
  passphraseLabel: string;
  passphrasePlaceholder: string;
  confirmLabel: string;
  confirmPlaceholder: string;
  submit: string;
  submitting: string;
}

export interface NewPassphraseFormProps {
  texts: NewPassphraseTexts;
  busy: boolean;
  /** The strength meter and the requirement list, for a passphrase chosen from nothing. */
  guidance?: boolean;
  /** The caller focuses the first field when its step opens. */
  passphraseRef?: Ref<HTMLInputElement>;
  /** The card's error line: "" clears it. */
  onError: (message: string) => void;
  /** Called only with a passphrase that keeps the rules and matches its confirmation. */
  onSubmit: (passphrase: string) => Promise<void>;
  /**
   * The passphrase was taken already and a later step failed: the button repeats that step
   * without the fields (emptied when they were sent), calling onSubmit with "".
   */
  retry?: boolean;
}

/** A new passphrase, its confirmation and the button that takes them, as setup and recovery ask. */
export function NewPassphraseForm({
  texts,
  busy,
  guidance,
  passphraseRef,
  onError,
  onSubmit,
  retry,
}: NewPassphraseFormProps) {
  const [passphrase, setPassphrase] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const incomplete = !retry && (passphrase === "" || confirmation === "");

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (incomplete) return;
    if (retry && passphrase === "" && confirmation === "") {
      onError("");
      await onSubmit("");
      return;
    }
    onError("");
    const invalid = passphrasePairError(passphrase, confirmation);
    if (invalid) {
      onError(invalid);
      return;
    }
    // The typed passphrase leaves the page's state as it is sent.
    setPassphrase("");
    setConfirmation("");
    await onSubmit(passphrase);
  }

  return (
    <form onSubmit={submit} className="space-y-4" noValidate>
      <PasswordField
        label={texts.passphraseLabel}
        placeholder={texts.passphrasePlaceholder}
        autoComplete="new-password"
        value={passphrase}
        onChange={setPassphrase}
        inputRef={passphraseRef}
      >
        {guidance && <StrengthMeter passphrase={passphrase} />}
      </PasswordField>
      <PasswordField
        label={texts.confirmLabel}
        placeholder={texts.confirmPlaceholder}
        autoComplete="new-password"
        value={confirmation}
        onChange={setConfirmation}
      />
      {guidance && <PassphraseRequirements passphrase={passphrase} confirmation={confirmation} />}
      <button type="submit" disabled={busy || incomplete} className={PRIMARY_BUTTON_CLASS}>
        {busy ? texts.submitting : texts.submit}
      </button>
    </form>
  );
}
