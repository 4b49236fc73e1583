import { useEffect, useId, useRef, useState, type FormEvent } from "react";
import { PasswordField } from "../security/PasswordField";
import { Modal } from "../shared/Modal";
import { BUTTON_CLASS, INPUT_CLASS, PRIMARY_CLASS } from "./parts";

const LABEL_CLASS = "mb-1 block text-sm font-medium text-gray-700 dark:text-gray-300";

interface BackupPassphraseDialogProps {
  /** The refusal of a passphrase tried before, shown in red; empty for none. */
  error: string;
  busy: boolean;
  onSubmit: (passphrase: string) => void;
  onCancel: () => void;
}

/**
 * Asks for the passphrase a backup was made under, when its values were written under another
 * key than this installation's. Cancel imports nothing.
 */
export function BackupPassphraseDialog({ error, busy, onSubmit, onCancel }: BackupPassphraseDialogProps) {
  const titleId = useId();
  const [passphrase, setPassphrase] = useState("");
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  // The field is disabled while a passphrase is tried, which drops the focus; a refused one
  // leaves the dialog open, and the focus goes back into the field for the next try.
  const wasBusy = useRef(busy);
  useEffect(() => {
    if (wasBusy.current && !busy) field.current?.focus();
    wasBusy.current = busy;
  }, [busy]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!passphrase || busy) return;
    onSubmit(passphrase);
    // The passphrase is not kept once it has been sent.
    setPassphrase("");
  };

  return (
    <Modal labelledBy={titleId} onDismiss={busy ? undefined : onCancel}>
      <form onSubmit={submit}>
        <h2 id={titleId} className="mb-3 text-lg font-semibold">
          Backup Passphrase
        </h2>
        <p className="mb-4 text-gray-700 dark:text-gray-300">
          Enter the passphrase that was in use when this backup was made
        </p>
        <PasswordField
          label="Backup Passphrase"
          value={passphrase}
          onChange={setPassphrase}
          autoComplete="current-password"
          disabled={busy}
          inputRef={field}
          labelClassName={LABEL_CLASS}
          inputClassName={INPUT_CLASS}
          revealable
        />
        {error && (
          <p role="alert" className="mt-2 text-sm text-red-600 dark:text-red-400">
            {error}
          </p>
        )}
        <div className="mt-6 flex justify-end gap-3">
          <button type="submit" disabled={busy || !passphrase} className={PRIMARY_CLASS}>
            {busy ? "Importing..." : "Import"}
          </button>
          <button type="button" onClick={onCancel} disabled={busy} className={BUTTON_CLASS}>
            Cancel
          </button>
        </div>
      </form>
    </Modal>
  );
}

interface UnreadableValuesDialogProps {
  /** The native text: how many values cannot be read. */
  text: string;
  busy: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

/** Tells how many values of an older backup the current key cannot read before importing it. */
export function UnreadableValuesDialog({ text, busy, onConfirm, onCancel }: UnreadableValuesDialogProps) {
  const titleId = useId();
  return (
    <Modal labelledBy={titleId} onDismiss={busy ? undefined : onCancel}>
      <h2 id={titleId} className="mb-3 text-lg font-semibold">
        Unreadable Values
      </h2>
      <p className="mb-6 text-gray-700 dark:text-gray-300">{text}</p>
      <div className="flex justify-end gap-3">
        <button type="button" onClick={onConfirm} disabled={busy} className={PRIMARY_CLASS}>
          {busy ? "Importing..." : "Import Anyway"}
        </button>
        <button type="button" onClick={onCancel} disabled={busy} className={BUTTON_CLASS}>
          Cancel
        </button>
      </div>
    </Modal>
  );
}
