import { useEffect, useRef, type ReactNode } from "react";

// Every card stays inside the window and scrolls when its content is taller (large text, a small
// window): its heading and the control that has the focus can always be brought into view.
const FITS_WINDOW = "max-h-full overflow-y-auto";

const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

interface ModalProps {
  /** The dialog's accessible name comes from the element with this id (its title). */
  labelledBy?: string;
  label?: string;
  /** Called on Escape and on a click on the backdrop outside the card. */
  onDismiss?: () => void;
  /** Called on Escape only (a click on the backdrop does nothing); onDismiss wins when both are given. */
  onEscape?: () => void;
  cardClassName?: string;
  children: ReactNode;
}

/**
 * A modal card over a half-transparent backdrop. It takes the focus when it opens, keeps Tab
 * inside itself and gives the focus back to where it was when it closes.
 */
export function Modal({ labelledBy, label, onDismiss, onEscape, cardClassName, children }: ModalProps) {
  const card = useRef<HTMLDivElement>(null);
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;
  const escape = useRef(onEscape);
  escape.current = onDismiss ?? onEscape;

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    card.current?.focus();
    return () => {
      if (before && document.contains(before)) before.focus();
    };
  }, []);

  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === "Escape" && escape.current) {
      event.stopPropagation();
      escape.current();
      return;
    }
    if (event.key !== "Tab" || !card.current) return;
    const items = [...card.current.querySelectorAll<HTMLElement>(FOCUSABLE)];
    if (items.length === 0) {
      event.preventDefault();
      return;
    }
    const first = items[0];
    const last = items[items.length - 1];
    if (event.shiftKey && (document.activeElement === first || document.activeElement === card.current)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-4"
      onMouseDown={(event) => {
        if (event.target !== event.currentTarget) return;
        // A press on the backdrop must not move the focus out of the dialog behind its back.
        event.preventDefault();
        // The second press of a double-click on the button that opened the dialog lands here:
        // only a single press closes it.
        if (event.detail > 1) return;
        dismiss.current?.();
      }}
    >
      <div
        ref={card}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        aria-label={labelledBy ? undefined : label}
        tabIndex={-1}
        onKeyDown={onKeyDown}
        className={`${
          cardClassName ??
          "w-full max-w-md rounded-lg bg-white p-6 shadow-xl outline-none dark:bg-gray-800 dark:text-gray-100"
        } ${FITS_WINDOW}`}
      >
        {children}
      </div>
    </div>
  );
}
