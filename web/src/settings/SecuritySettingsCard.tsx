import { useId, useState } from "react";
import { useAppStore } from "../core/appStore";
import { useSingleFlight } from "../shared/useSingleFlight";
import { PassphraseChangeForm } from "./PassphraseChangeForm";
import { Card, SwitchRow } from "./parts";

const TIMEOUT_CHOICES = [
  { minutes: 0, label: "Disabled" },
  { minutes: 5, label: "5 minutes" },
  { minutes: 10, label: "10 minutes" },
  { minutes: 15, label: "15 minutes" },
];

/** The app lock, its inactivity timeout and the passphrase change; only once a passphrase exists. */
export function SecuritySettingsCard() {
  const appLockEnabled = useAppStore((s) => s.appLockEnabled);
  const inactivityTimeout = useAppStore((s) => s.inactivityTimeout);
  const setAppLockEnabled = useAppStore((s) => s.setAppLockEnabled);
  const setInactivityTimeout = useAppStore((s) => s.setInactivityTimeout);
  // A refused change keeps the old value on screen (the store changes it only on success);
  // the native text says why.
  const [error, setError] = useState("");
  // The switch sends the opposite of what it shows, and shows the new value only once it is
  // stored: a press before that would send the same value again, so it is let go unsent (the
  // switch stays enabled, keeping the keyboard focus).
  const lockWrite = useSingleFlight();
  const timeoutId = useId();
  const timeoutHintId = useId();

  const choices = TIMEOUT_CHOICES.some((choice) => choice.minutes === inactivityTimeout)
    ? TIMEOUT_CHOICES
    : [...TIMEOUT_CHOICES, { minutes: inactivityTimeout, label: `${inactivityTimeout} minutes` }];

  async function change(work: () => Promise<void>) {
    setError("");
    try {
      await work();
    } catch (failure) {
      setError(String(failure));
    }
  }

  return (
    <Card title="Security">
      <div className="divide-y divide-gray-200 dark:divide-gray-700">
        <SwitchRow
          label="App Lock"
          description="Require passphrase to unlock app"
          checked={appLockEnabled}
          onToggle={() => void lockWrite.run(() => change(() => setAppLockEnabled(!appLockEnabled)))}
        />
        <div className="flex items-center justify-between gap-4 py-3">
          <div>
            <label htmlFor={timeoutId} className="font-medium text-gray-900 dark:text-gray-100">
              Auto-lock Timeout
            </label>
            <p id={timeoutHintId} className="text-sm text-gray-500 dark:text-gray-400">
              Lock after inactivity
            </p>
          </div>
          <select
            id={timeoutId}
            aria-describedby={timeoutHintId}
            value={inactivityTimeout}
            disabled={!appLockEnabled}
            onChange={(event) => void change(() => setInactivityTimeout(Number(event.target.value)))}
            className="rounded-md border border-gray-300 bg-white py-2 pr-8 pl-3 text-sm text-gray-900 disabled:opacity-50 dark:border-gray-600 dark:bg-gray-700 dark:text-white"
          >
            {choices.map((choice) => (
              <option key={choice.minutes} value={choice.minutes}>
                {choice.label}
              </option>
            ))}
          </select>
        </div>
        {error && (
          <p role="alert" className="py-2 text-sm break-words text-red-600 dark:text-red-400">
            {error}
          </p>
        )}
        <PassphraseChangeForm />
      </div>
    </Card>
  );
}
