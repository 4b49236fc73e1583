import { useEffect, useRef, type RefObject } from "react";
import { useLocation } from "react-router";
import { focusIsNowhere } from "../focus";

/**
 * Moves the keyboard focus to the page's heading whenever a page comes on screen: after a
 * route change, and when the frame is first drawn (at start, after an unlock). The control
 * that led there is usually gone with the page it stood on, which would leave the focus
 * nowhere: a screen reader would say nothing and the next Tab would start again at the
 * sidebar. A page that has put the focus into its content itself (a form or dialog kept open
 * across the lock) keeps it there.
 */
export function usePageFocus(heading: RefObject<HTMLElement | null>, content: RefObject<HTMLElement | null>) {
  const { key } = useLocation();
  const shown = useRef<string | null>(null);
  useEffect(() => {
    if (shown.current === key) return;
    shown.current = key;
    const active = document.activeElement;
    const placed = !focusIsNowhere() && (content.current?.contains(active) || active?.closest("[aria-modal=true]"));
    if (!placed) heading.current?.focus();
  }, [key, heading, content]);
}
