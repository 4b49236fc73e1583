// Asks, before an export, whether protected values are to be shown in full.
import { useId } from "react";
import { Modal } from "../shared/Modal";
import type { RevealVariant } from "./termsExports";

export interface ExportRevealPromptProps {
  isOpen: boolean;
  onClose: () => void;
  /** true: reveal; false: keep masked. */
  onExport: (reveal: boolean) => void;
  variant?: RevealVariant;
}

const TEXTS: Record<RevealVariant, { title: string; question: string; keep: string; reveal: string }> = {
  sensitive: {
    title: "Export Sensitive Data",
    question:
      "Would you like to reveal masked sensitive data (emails, phone numbers, addresses, account numbers) in the export, or keep them hidden?",
    keep: "Keep Hidden (****)",
    reveal: "Reveal All",
  },
  taxId: {
    title: "Certificate of Trust — Tax ID",
    question: "Would you like to reveal the Tax ID in the Certificate of Trust, or keep it masked?",
    keep: "Keep Masked (****)",
    reveal: "Reveal Tax ID",
  },
};

export function ExportRevealPrompt({ isOpen, onClose, onExport, variant = "sensitive" }: ExportRevealPromptProps) {
  const titleId = useId();
  if (!isOpen) return null;
  const texts = TEXTS[variant];
  return (
    // Escape and a click on the backdrop close it without an answer: nothing is exported.
    <Modal labelledBy={titleId} onDismiss={onClose}>
      <h2 id={titleId} className="mb-3 text-lg font-semibold">
        {texts.title}
      </h2>
      <p className="mb-6 text-gray-700 dark:text-gray-300">{texts.question}</p>
      <div className="flex justify-end gap-3">
        <button
          type="button"
          onClick={() => onExport(false)}
          className="rounded-md border border-gray-300 px-4 py-2 hover:bg-gray-100 dark:border-gray-600 dark:hover:bg-gray-700"
        >
          {texts.keep}
        </button>
        <button
          type="button"
          onClick={() => onExport(true)}
          className="rounded-md bg-amber-700 px-4 py-2 font-medium text-white hover:bg-amber-800"
        >
          {texts.reveal}
        </button>
      </div>
    </Modal>
  );
}
