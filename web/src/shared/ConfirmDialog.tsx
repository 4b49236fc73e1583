import { useId } from "react";
import { Modal } from "./Modal";
import { useSingleFlight } from "./useSingleFlight";

export interface ConfirmDialogProps {
  isOpen?: boolean;
  title?: string;
  message: string;
  confirmText?: string;
  /** May return the promise of the change; the confirm button takes no second press meanwhile. */
  onConfirm: () => void | Promise<unknown>;
  onCancel: () => void;
}

/**
 * Asks before a change; it stays until the caller removes it. Escape answers "Cancel"; a
 * confirmed change is sent once, however often the button is pressed before the dialog goes.
 */
export function ConfirmDialog({
  isOpen = true,
  title,
  message,
  confirmText = "Confirm",
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const titleId = useId();
  const messageId = useId();
  const { busy, run } = useSingleFlight();
  if (!isOpen) return null;
  return (
    <Modal labelledBy={title ? titleId : messageId} onEscape={onCancel}>
      {title && (
        <h2 id={titleId} className="mb-2 text-lg font-semibold">
          {title}
        </h2>
      )}
      <p id={messageId} className="mb-6 text-gray-700 dark:text-gray-300">
        {message}
      </p>
      <div className="flex justify-end gap-3">
        <button
          type="button"
          onClick={onCancel}
          className="rounded-md border border-gray-300 px-4 py-2 hover:bg-gray-100 dark:border-gray-600 dark:hover:bg-gray-700"
        >
          Cancel
        </button>
        <button
          type="button"
          onClick={() => void run(onConfirm, { holdAfterSuccess: true }).catch(() => {})}
          disabled={busy}
          className="rounded-md bg-red-600 px-4 py-2 font-medium text-white hover:bg-red-700 disabled:cursor-not-allowed disabled:opacity-50"
        >
          {confirmText}
        </button>
      </div>
    </Modal>
  );
}
