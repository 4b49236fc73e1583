import { useEffect, useRef, type FormEvent } from "react";
import { PasswordField } from "./PasswordField";
import { PRIMARY_BUTTON_CLASS } from "./SecurityCard";

export interface PassphraseEntryFormProps {
  passphrase: string;
  onChange: (text: string) => void;
  onSubmit: (event: FormEvent) => void;
  busy: boolean;
  lockedOut: boolean;
  buttonText: string;
}

/**
 * The current passphrase's field and its button, as the lock screen and the key move ask for
 * it. The field is disabled while busy or locked out, and takes the focus back once usable.
 */
export function PassphraseEntryForm({
  passphrase,
  onChange,
  onSubmit,
  busy,
  lockedOut,
  buttonText,
}: PassphraseEntryFormProps) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (!busy && !lockedOut) field.current?.focus();
  }, [busy, lockedOut]);

  return (
    <form onSubmit={onSubmit} className="space-y-4" noValidate>
      <PasswordField
        label="Passphrase"
        placeholder="Enter your passphrase"
        autoComplete="current-password"
        value={passphrase}
        disabled={lockedOut || busy}
        onChange={onChange}
        inputRef={field}
      />
      <button type="submit" disabled={lockedOut || busy || passphrase === ""} className={PRIMARY_BUTTON_CLASS}>
        {buttonText}
      </button>
    </form>
  );
}
