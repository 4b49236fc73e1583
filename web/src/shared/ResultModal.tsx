import { useEffect, useRef } from "react";
import { MessageModal } from "./MessageModal";

export type ResultIcon = "success" | "error" | "info";

export interface ResultModalProps {
  isOpen: boolean;
  onClose: () => void;
  title?: string;
  message: string;
  icon: ResultIcon;
}

const SUCCESS_CLOSE_MS = 3000;

const ICONS: Record<ResultIcon, { glyph: string; className: string; label: string }> = {
  success: {
    glyph: "✓",
    className: "bg-green-100 text-green-800 dark:bg-green-900/40 dark:text-green-300",
    label: "Success",
  },
  error: { glyph: "✕", className: "bg-red-100 text-red-700 dark:bg-red-900/40 dark:text-red-300", label: "Error" },
  info: {
    glyph: "i",
    className: "bg-blue-100 text-blue-700 dark:bg-blue-900/40 dark:text-blue-300",
    label: "Information",
  },
};

/** The outcome of a change; a success closes itself after three seconds. */
export function ResultModal({ isOpen, onClose, title, message, icon }: ResultModalProps) {
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    if (!isOpen || icon !== "success") return;
    const timer = setTimeout(() => close.current(), SUCCESS_CLOSE_MS);
    return () => clearTimeout(timer);
  }, [isOpen, icon]);

  if (!isOpen) return null;
  const shown = ICONS[icon];
  return (
    <MessageModal
      title={title}
      message={message}
      messageClassName="mb-6 whitespace-pre-line text-gray-700 dark:text-gray-300"
      onDismiss={onClose}
      cardClassName="w-full max-w-sm rounded-lg bg-white p-6 text-center shadow-xl outline-none dark:bg-gray-800 dark:text-gray-100"
      above={
        <div
          role="img"
          aria-label={shown.label}
          className={`mx-auto mb-4 flex h-12 w-12 items-center justify-center rounded-full text-2xl font-bold ${shown.className}`}
        >
          {shown.glyph}
        </div>
      }
    >
      <button
        type="button"
        onClick={onClose}
        className="rounded-md bg-blue-600 px-6 py-2 font-medium text-white hover:bg-blue-700"
      >
        OK
      </button>
    </MessageModal>
  );
}
