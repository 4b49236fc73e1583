import { useEffect, useRef, useState, type FormEvent } from "react";
import { useAppStore } from "../core/appStore";
import { validatePassphrase } from "../security/passphrase";
import { PasswordField, type PasswordFieldProps } from "../security/PasswordField";
import { BUTTON_CLASS, INPUT_CLASS, PRIMARY_CLASS } from "./parts";
import { useSingleFlight } from "../shared/useSingleFlight";

const CLOSE_AFTER_SUCCESS_MS = 2000;

const LABEL_CLASS = "mb-1 block text-sm font-medium text-gray-700 dark:text-gray-300";

function SettingsPasswordField(props: PasswordFieldProps) {
  return <PasswordField {...props} labelClassName={LABEL_CLASS} inputClassName={INPUT_CLASS} />;
}

/** "Change Passphrase", opening into the form with the current and the new passphrase. */
export function PassphraseChangeForm() {
  const changePassphrase = useAppStore((s) => s.changePassphrase);

  const [open, setOpen] = useState(false);
  const [current, setCurrent] = useState("");
  const [next, setNext] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const { busy, run } = useSingleFlight();

  const firstField = useRef<HTMLInputElement>(null);
  const openButton = useRef<HTMLButtonElement>(null);
  const form = useRef<HTMLFormElement>(null);
  const wasOpen = useRef(false);
  useEffect(() => {
    if (open) firstField.current?.focus();
    // The form's focus went with it; a user who has moved on elsewhere (the form closes by
    // itself after a change) keeps the focus there.
    else if (wasOpen.current && (document.activeElement === null || document.activeElement === document.body))
      openButton.current?.focus();
    wasOpen.current = open;
  }, [open]);

  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (closeTimer.current !== null) clearTimeout(closeTimer.current);
    },
    [],
  );

  function clearFields() {
    setCurrent("");
    setNext("");
    setConfirmation("");
  }

  function cancel() {
    setOpen(false);
    clearFields();
    setError("");
  }

  const incomplete = current === "" || next === "" || confirmation === "";

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (incomplete) return;
    setError("");
    setSuccess("");
    if (next !== confirmation) {
      setError("New passphrases do not match");
      return;
    }
    if (validatePassphrase(next) !== null) {
      setError("New passphrase must be at least 8 characters with a number and symbol");
      return;
    }
    // The typed passphrases leave the page's state as they are sent.
    const [currentEntered, nextEntered, confirmationEntered] = [current, next, confirmation];
    clearFields();
    // One press at a time: the guard holds from the press until the reply is acted on.
    await run(async () => {
      try {
        await changePassphrase(currentEntered, nextEntered);
        setSuccess("Passphrase changed successfully");
        if (closeTimer.current !== null) clearTimeout(closeTimer.current);
        closeTimer.current = setTimeout(() => {
          closeTimer.current = null;
          setOpen(false);
          setSuccess("");
        }, CLOSE_AFTER_SUCCESS_MS);
      } catch (failure) {
        setError(String(failure));
        // Only the current passphrase is typed again: the new one comes back into its two
        // fields (unless the user has typed there meanwhile), and the focus goes to the first,
        // unless the user is typing in another of the (emptied) fields: the keys would land in
        // the wrong one. A form closed meanwhile keeps nothing.
        if (firstField.current === null) return;
        setNext((typed) => (typed === "" ? nextEntered : typed));
        setConfirmation((typed) => (typed === "" ? confirmationEntered : typed));
        const active = document.activeElement;
        const typing = active instanceof HTMLInputElement && active.value !== "" && form.current?.contains(active);
        if (!typing) firstField.current.focus();
      }
    });
  }

  if (!open) {
    return (
      <div className="pt-3">
        <button ref={openButton} type="button" onClick={() => setOpen(true)} className={BUTTON_CLASS}>
          Change Passphrase
        </button>
      </div>
    );
  }

  return (
    <form
      ref={form}
      onSubmit={submit}
      noValidate
      className="mt-3 space-y-3 rounded-md border border-gray-200 p-4 dark:border-gray-700"
    >
      <SettingsPasswordField
        label="Current Passphrase"
        value={current}
        onChange={setCurrent}
        autoComplete="current-password"
        inputRef={firstField}
      />
      <SettingsPasswordField label="New Passphrase" value={next} onChange={setNext} autoComplete="new-password" />
      <SettingsPasswordField
        label="Confirm New Passphrase"
        value={confirmation}
        onChange={setConfirmation}
        autoComplete="new-password"
      />
      {error && (
        <p role="alert" className="text-sm break-words text-red-600 dark:text-red-400">
          {error}
        </p>
      )}
      {success && (
        <p role="status" className="text-sm text-green-700 dark:text-green-400">
          {success}
        </p>
      )}
      <div className="flex gap-3">
        <button type="submit" disabled={busy || incomplete} className={PRIMARY_CLASS}>
          {busy ? "Changing..." : "Update Passphrase"}
        </button>
        <button type="button" onClick={cancel} className={BUTTON_CLASS}>
          Cancel
        </button>
      </div>
    </form>
  );
}
