// A dialog centred over a dimmed backdrop that holds the keyboard (see
// ./dialog): a click on the backdrop or Escape closes it, Enter presses its
// button given `defaultAction`. It leaves room for the notices docked at
// the window's edges (./NoticeDock), so none of them covers its controls.
import { useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { answerKey, DEFAULT_ACTION, holdDialog } from "./dialog";

/** The props that make a button the one Enter presses. */
export const defaultAction = { [DEFAULT_ACTION]: "" } as const;

const card =
  "rounded-xl border border-zinc-200 bg-white p-5 shadow-tinted-lg dark:border-zinc-800 dark:bg-zinc-900";

export type DialogProps = {
  /** The dialog's accessible name. */
  label: string;
  onClose(): void;
  children: ReactNode;
  /** Added to the card; with `bare`, the panel's whole look. */
  className?: string;
  /** The panel has no card look of its own. */
  bare?: boolean;
  /** Blurs what lies behind the backdrop. */
  blur?: boolean;
  /** The tallest the panel grows, never past the room between the notices. */
  maxHeight?: string;
  /**
   * Drawn at the end of the document, for a dialog opened from deep inside
   * another component; its clicks do not travel on to that component.
   */
  portal?: boolean;
  testId?: string;
};

export function Dialog({
  label,
  onClose,
  children,
  className = "w-80",
  bare = false,
  blur = true,
  maxHeight = "100%",
  portal = false,
  testId = "modal-backdrop",
}: DialogProps) {
  const overlay = useRef<HTMLDivElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  // What had the focus before the dialog's first render moved it (autoFocus).
  const [opener] = useState(() => document.activeElement);
  const close = useRef(onClose);
  close.current = onClose;

  useLayoutEffect(
    () =>
      holdDialog(overlay.current!, panel.current!, {
        cancel: () => close.current(),
        returnTo: opener,
      }),
    [opener],
  );

  const room: CSSProperties = {
    paddingTop: "calc(var(--notice-room-top, 0px) + 1rem)",
    paddingBottom: "calc(var(--notice-room-bottom, 0px) + 1rem)",
  };
  const drawn = (
    <div
      ref={overlay}
      data-testid={testId}
      className={
        "fixed inset-0 z-[100] flex items-center justify-center bg-black/40 px-4 " +
        (blur ? "backdrop-blur-sm" : "")
      }
      style={room}
      // Keys pressed in the dialog go no further, not even to the components around it.
      onKeyDown={(e) => {
        e.stopPropagation();
        answerKey(e.nativeEvent);
      }}
      onKeyUp={(e) => e.stopPropagation()}
      onKeyPress={(e) => e.stopPropagation()}
      onClick={(e) => {
        if (portal) e.stopPropagation();
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
        className={
          "screen-enter max-w-full overflow-y-auto overflow-x-hidden outline-none " +
          (bare ? className : card + " " + className)
        }
        style={{ maxHeight: `min(${maxHeight}, 100%)` }}
      >
        {children}
      </div>
    </div>
  );
  return portal ? createPortal(drawn, document.body) : drawn;
}

/** The wide dark "Cerrar" at the foot of a small dialog. */
export const dialogCloseButton =
  "mt-4 w-full rounded-lg bg-zinc-900 px-3 py-2 text-xs font-semibold text-white hover:bg-zinc-700 " +
  "dark:bg-zinc-100 dark:text-zinc-900 dark:hover:bg-zinc-300";
