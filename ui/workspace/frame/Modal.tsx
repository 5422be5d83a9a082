// A dialog centred over a dimmed backdrop; a click on the backdrop closes it.
import type { ReactNode } from "react";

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
  return (
    <div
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
