import { MessageModal } from "./MessageModal";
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
  const { busy, run } = useSingleFlight();
  if (!isOpen) return null;
  return (
    <MessageModal
      title={title}
      message={message}
      messageClassName="mb-6 text-gray-700 dark:text-gray-300"
      onEscape={onCancel}
    >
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
    </MessageModal>
  );
}
