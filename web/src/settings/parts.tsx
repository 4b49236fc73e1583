import { useCallback, useEffect, useId, useRef, useState, type ReactNode } from "react";

/** A settings card: a titled section of the page. */
export function Card({ title, children }: { title: string; children: ReactNode }) {
  const titleId = useId();
  return (
    <section aria-labelledby={titleId} className="rounded-lg bg-white p-6 shadow-sm dark:bg-gray-800">
      <h2 id={titleId} className="mb-4 text-lg font-semibold text-gray-900 dark:text-gray-100">
        {title}
      </h2>
      {children}
    </section>
  );
}

interface SwitchRowProps {
  label: string;
  description: string;
  checked: boolean;
  onToggle: () => void;
  disabled?: boolean;
}

/** A labelled on/off row; the switch's accessible name is the row's label. */
export function SwitchRow({ label, description, checked, onToggle, disabled }: SwitchRowProps) {
  const labelId = useId();
  const descriptionId = useId();
  return (
    <div className="flex items-center justify-between gap-4 py-3">
      <div>
        <p id={labelId} className="font-medium text-gray-900 dark:text-gray-100">
          {label}
        </p>
        <p id={descriptionId} className="text-sm text-gray-500 dark:text-gray-400">
          {description}
        </p>
      </div>
      <button
        type="button"
        role="switch"
        aria-checked={checked}
        aria-labelledby={labelId}
        aria-describedby={descriptionId}
        disabled={disabled}
        onClick={onToggle}
        className={`relative inline-flex h-6 w-11 shrink-0 items-center rounded-full transition-colors focus:ring-2 focus:ring-blue-500 focus:ring-offset-2 focus:outline-none disabled:opacity-50 ${
          checked ? "bg-blue-600" : "bg-gray-300 dark:bg-gray-600"
        }`}
      >
        <span
          aria-hidden="true"
          className={`inline-block h-4 w-4 rounded-full bg-white shadow transition-transform ${
            checked ? "translate-x-6" : "translate-x-1"
          }`}
        />
      </button>
    </div>
  );
}

/**
 * A message that clears itself after a while. Each message starts its own timer and a timer
 * clears whatever the box holds when it fires, as the boxes are independent of each other.
 */
export function useTimedMessage(): [string, (text: string, clearAfterMs?: number) => void] {
  const [message, setMessage] = useState("");
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const show = useCallback((text: string, clearAfterMs?: number) => {
    // An earlier message's timer must not take a newer one (a failure, above all) off the screen.
    for (const timer of timers.current) clearTimeout(timer);
    timers.current.clear();
    setMessage(text);
    if (clearAfterMs === undefined) return;
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setMessage("");
    }, clearAfterMs);
    timers.current.add(timer);
  }, []);

  return [message, show];
}

export const BUTTON_CLASS =
  "rounded-md border border-gray-300 px-4 py-2 text-sm font-medium text-gray-700 hover:bg-gray-100 disabled:cursor-not-allowed disabled:opacity-50 dark:border-gray-600 dark:text-gray-200 dark:hover:bg-gray-700";

export const PRIMARY_CLASS =
  "rounded-md bg-blue-600 px-4 py-2 text-sm font-medium text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50";

export const INPUT_CLASS =
  "w-full rounded-md border border-gray-300 bg-white px-3 py-2 text-gray-900 focus:border-blue-500 focus:ring-2 focus:ring-blue-500 focus:outline-none dark:border-gray-600 dark:bg-gray-700 dark:text-white";

export const JSON_FILTERS = [{ name: "JSON Files", extensions: ["json"] }];
