// A dialog centred over a dimmed backdrop; a click on the backdrop or Escape
// closes it.
import { useRef, type ReactNode } from "react";
import { useCloseOnEscape } from "../../shell/closeOnEscape";

export function Modal({
  onClose,
  children,
  blur = true,
  label,
  className = "w-80",
}: {
  onClose(): void;
  children: ReactNode;
  blur?: boolean;
  label: string;
  className?: string;
}) {
  const backdrop = useRef<HTMLDivElement>(null);
  useCloseOnEscape(backdrop, onClose);
  return (
    <div
      ref={backdrop}
      data-testid="modal-backdrop"
      className={
        "fixed inset-0 z-50 flex items-center justify-center bg-black/40 " +
        (blur ? "backdrop-blur-sm" : "")
      }
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={label}
        className={
          "screen-enter rounded-xl border border-zinc-200 bg-white p-5 shadow-tinted-lg dark:border-zinc-800 dark:bg-zinc-900 " +
          className
        }
      >
        {children}
      </div>
    </div>
  );
}

export const closeButton =
  "mt-4 w-full rounded-lg bg-zinc-900 px-3 py-2 text-xs font-semibold text-white hover:bg-zinc-700 " +
  "dark:bg-zinc-100 dark:text-zinc-900 dark:hover:bg-zinc-300";
