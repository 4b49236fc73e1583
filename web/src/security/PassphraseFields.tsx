import { useId, type ReactNode, type Ref } from "react";
import { validatePassphrase } from "./passphrase";
import { INPUT_CLASS, LABEL_CLASS } from "./SecurityCard";

export interface PassphraseFieldsProps {
  passphrase: string;
  confirmation: string;
  onPassphraseChange: (value: string) => void;
  onConfirmationChange: (value: string) => void;
  passphraseLabel: string;
  passphrasePlaceholder: string;
  confirmLabel: string;
  confirmPlaceholder: string;
  /** The caller focuses the first field when its step opens. */
  passphraseRef?: Ref<HTMLInputElement>;
  /** Drawn under the first field, e.g. a strength meter. */
  children?: ReactNode;
}

/** A new passphrase and its confirmation, each with its own label. */
export function PassphraseFields({
  passphrase,
  confirmation,
  onPassphraseChange,
  onConfirmationChange,
  passphraseLabel,
  passphrasePlaceholder,
  confirmLabel,
  confirmPlaceholder,
  passphraseRef,
  children,
}: PassphraseFieldsProps) {
  const passphraseId = useId();
  const confirmId = useId();
  return (
    <>
      <div>
        <label htmlFor={passphraseId} className={LABEL_CLASS}>
          {passphraseLabel}
        </label>
        <input
          ref={passphraseRef}
          id={passphraseId}
          type="password"
          autoComplete="new-password"
          placeholder={passphrasePlaceholder}
          value={passphrase}
          onChange={(event) => onPassphraseChange(event.target.value)}
          className={INPUT_CLASS}
        />
        {children}
      </div>
      <div>
        <label htmlFor={confirmId} className={LABEL_CLASS}>
          {confirmLabel}
        </label>
        <input
          id={confirmId}
          type="password"
          autoComplete="new-password"
          placeholder={confirmPlaceholder}
          value={confirmation}
          onChange={(event) => onConfirmationChange(event.target.value)}
          className={INPUT_CLASS}
        />
      </div>
    </>
  );
}

/** Why a new passphrase and its confirmation cannot be taken, or "" when they can. */
export function passphrasePairError(passphrase: string, confirmation: string): string {
  const invalid = validatePassphrase(passphrase);
  if (invalid) return invalid;
  if (passphrase !== confirmation) return "Passphrases do not match";
  return "";
}
