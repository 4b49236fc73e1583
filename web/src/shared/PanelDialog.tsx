import { useId, type ReactNode } from "react";
import { Modal } from "./Modal";

export interface PanelDialogProps {
  title: string;
  /** The × in the title bar. */
  onClose: () => void;
  /** The card's height and width, e.g. "h-[85vh] max-w-4xl". */
  sizeClassName: string;
  /** The buttons of the bottom bar. */
  footer: ReactNode;
  children: ReactNode;
}

/** A large dialog: a title bar with a close button, the body, a bar of buttons at the bottom. */
export function PanelDialog({ title, onClose, sizeClassName, footer, children }: PanelDialogProps) {
  const titleId = useId();
  return (
    <Modal
      labelledBy={titleId}
      cardClassName={`flex w-full flex-col rounded-lg bg-white shadow-xl outline-none dark:bg-gray-800 dark:text-gray-100 ${sizeClassName}`}
    >
      <div className="flex items-center justify-between border-b border-gray-200 px-6 py-4 dark:border-gray-700">
        <h2 id={titleId} className="text-lg font-semibold">
          {title}
        </h2>
        <button
          type="button"
          title="Close"
          onClick={onClose}
          className="rounded px-2 text-2xl leading-none text-gray-500 hover:text-gray-800 dark:text-gray-300 dark:hover:text-white"
        >
          <span aria-hidden="true">×</span>
        </button>
      </div>
      {children}
      <div className="flex justify-end border-t border-gray-200 px-6 py-3 dark:border-gray-700">{footer}</div>
    </Modal>
  );
}
