// Escape closes the dialog on top. Dialogs are drawn in document order (each
// over a backdrop of its own), so the open backdrop last in the document is
// the one on top.
import { useEffect, useRef, type RefObject } from "react";

const open = new Map<HTMLElement, { current: () => void }>();

function onKey(e: KeyboardEvent) {
  if (e.key !== "Escape") return;
  let top: HTMLElement | undefined;
  for (const backdrop of open.keys())
    if (!top || top.compareDocumentPosition(backdrop) & Node.DOCUMENT_POSITION_FOLLOWING)
      top = backdrop;
  if (!top) return;
  // Captured first, so nothing behind the dialog sees this Escape.
  e.stopImmediatePropagation();
  open.get(top)!.current();
}

/** Closes the dialog over `backdrop` on Escape while it is the one on top. */
export function useCloseOnEscape(backdrop: RefObject<HTMLElement>, onClose: () => void) {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const self = backdrop.current!;
    if (open.size === 0) window.addEventListener("keydown", onKey, true);
    open.set(self, close);
    return () => {
      open.delete(self);
      if (open.size === 0) window.removeEventListener("keydown", onKey, true);
    };
  }, [backdrop]);
}
