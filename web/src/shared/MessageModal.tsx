import { useId, type ReactNode } from "react";
import { Modal } from "./Modal";

export interface MessageModalProps {
  title?: string;
  message: string;
  messageClassName: string;
  onDismiss?: () => void;
  onEscape?: () => void;
  cardClassName?: string;
  /** Drawn above the title, e.g. an icon. */
  above?: ReactNode;
  /** The buttons, below the message. */
  children: ReactNode;
}

/** A small dialog saying one thing: named by its title, or by the message when it has none. */
export function MessageModal({
  title,
  message,
  messageClassName,
  onDismiss,
  onEscape,
  cardClassName,
  above,
  children,
}: MessageModalProps) {
  const titleId = useId();
  const messageId = useId();
  return (
    <Modal
      labelledBy={title ? titleId : messageId}
      onDismiss={onDismiss}
      onEscape={onEscape}
      cardClassName={cardClassName}
    >
      {above}
      {title && (
        <h2 id={titleId} className="mb-2 text-lg font-semibold">
          {title}
        </h2>
      )}
      <p id={messageId} className={messageClassName}>
        {message}
      </p>
      {children}
    </Modal>
  );
}
