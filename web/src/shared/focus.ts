// Where the keyboard focus is.

/** Whether no control holds the focus (as when the one holding it was disabled or removed). */
export function focusIsNowhere(): boolean {
  const active = document.activeElement;
  return active === null || active === document.body;
}
