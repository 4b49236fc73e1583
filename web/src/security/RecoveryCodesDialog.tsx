import { useEffect, useId, useRef, useState } from "react";
import { Modal } from "../shared/Modal";

export interface RecoveryCodesDialogProps {
  isOpen: boolean;
  codes: string[];
  onClose: () => void;
}

const CODE_COPIED_MS = 2000;
const ALL_COPIED_MS = 3000;
const ALL = -1;

/** Two overlapping sheets, drawn by the page itself: no installed font needs to have a glyph. */
function CopyIcon() {
  return (
    <svg
      aria-hidden="true"
      data-icon="copy"
      viewBox="0 0 24 24"
      className="h-4 w-4"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      <rect x="9" y="9" width="12" height="12" rx="2" />
      <path d="M5 15H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1h10a1 1 0 0 1 1 1v1" />
    </svg>
  );
}

/** Shows the recovery codes once, right after the passphrase is set. */
export function RecoveryCodesDialog({ isOpen, codes, onClose }: RecoveryCodesDialogProps) {
  const titleId = useId();
  // Which copy button shows its confirmation: a code's index, ALL, or none.
  const [copied, setCopied] = useState<number | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );

  async function copy(text: string, which: number, showFor: number) {
    try {
      await navigator.clipboard.writeText(text);
    } catch (error) {
      console.error("Failed to copy to clipboard:", error);
      return;
    }
    if (timer.current !== null) clearTimeout(timer.current);
    setCopied(which);
    timer.current = setTimeout(() => {
      timer.current = null;
      setCopied(null);
    }, showFor);
  }

  const copyAll = () => void copy(codes.join("\n"), ALL, ALL_COPIED_MS);

  if (!isOpen) return null;
  return (
    <Modal
      labelledBy={titleId}
      onDismiss={onClose}
      cardClassName="w-full max-w-lg rounded-xl bg-white p-6 text-gray-900 shadow-2xl outline-none dark:bg-slate-800 dark:text-gray-100"
    >
      <div className="mb-4 flex items-start gap-3">
        <div
          aria-hidden="true"
          className="flex h-12 w-12 shrink-0 items-center justify-center rounded-full bg-yellow-100 text-2xl text-yellow-600 dark:bg-yellow-900/50"
        >
          🔒
        </div>
        <div>
          <h2 id={titleId} className="text-xl font-bold">
            Recovery Codes
          </h2>
          <p className="text-sm text-gray-600 dark:text-gray-400">
            Save these codes in a secure place. Each code can only be used once.
          </p>
        </div>
      </div>

      <div className="mb-4 rounded-lg border border-yellow-200 bg-yellow-50 p-3 text-sm text-yellow-800 dark:border-yellow-800 dark:bg-yellow-900/30 dark:text-yellow-200">
        <strong>Warning:</strong> These codes will not be shown again. If you lose both your passphrase and these codes,
        your data cannot be recovered.
      </div>

      <ul className="mb-6 grid grid-cols-2 gap-2">
        {codes.map((code, index) => (
          <li
            key={`${index}-${code}`}
            className="flex items-center justify-between rounded-md bg-gray-100 px-3 py-2 dark:bg-slate-700"
          >
            <code className="font-mono text-sm">{code}</code>
            <button
              type="button"
              title="Copy code"
              aria-label={`Copy code ${index + 1}`}
              onClick={() => void copy(code, index, CODE_COPIED_MS)}
              className="ml-2 rounded p-1 text-gray-500 hover:bg-gray-200 hover:text-gray-800 dark:text-gray-300 dark:hover:bg-slate-600 dark:hover:text-white"
            >
              {copied === index ? (
                <span aria-hidden="true" className="text-green-700 dark:text-green-400">
                  ✓
                </span>
              ) : (
                <CopyIcon />
              )}
            </button>
          </li>
        ))}
      </ul>

      {/* The check mark and "Copied!" are told to a screen reader too. */}
      <p role="status" aria-live="polite" className="sr-only">
        {copied === null ? "" : copied === ALL ? "Copied!" : `Code ${copied + 1} copied`}
      </p>

      <div className="flex flex-col gap-2 sm:flex-row">
        <button
          type="button"
          onClick={copyAll}
          className="flex-1 rounded-lg border border-gray-300 px-4 py-2 font-medium hover:bg-gray-100 dark:border-slate-600 dark:hover:bg-slate-700"
        >
          {copied === ALL ? "Copied!" : "Copy All Codes"}
        </button>
        <button
          type="button"
          onClick={copyAll}
          className="flex-1 rounded-lg bg-blue-600 px-4 py-2 font-medium text-white hover:bg-blue-700"
        >
          Copy &amp; I&apos;ll Store Them Safely
        </button>
        <button
          type="button"
          onClick={onClose}
          className="flex-1 rounded-lg border border-gray-300 px-4 py-2 font-medium hover:bg-gray-100 dark:border-slate-600 dark:hover:bg-slate-700"
        >
          Close
        </button>
      </div>
    </Modal>
  );
}
