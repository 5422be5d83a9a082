// Pieces the dialog's sections share: a box that opens under its title, and
// the reveal of a box opened at the foot of the form.
import type { ReactNode } from "react";

export function Collapsible({
  title,
  open,
  onToggle,
  children,
}: {
  title: string;
  open: boolean;
  onToggle(): void;
  children: ReactNode;
}) {
  return (
    <div className="rounded-lg border border-zinc-200 dark:border-zinc-800">
      <button
        type="button"
        aria-expanded={open}
        onClick={onToggle}
        className="flex w-full items-center justify-between px-3 py-2 text-xs font-medium text-zinc-700 dark:text-zinc-200"
      >
        {title}
        <span aria-hidden="true" className="text-zinc-400">
          {open ? "−" : "+"}
        </span>
      </button>
      {open && <div className="border-t border-zinc-200 p-3 dark:border-zinc-800">{children}</div>}
    </div>
  );
}

/**
 * The boxes at the foot of the form open below the dialog's visible part:
 * each is scrolled into view as it appears, and takes the focus.
 */
export const revealed = (box: HTMLDivElement | null) => {
  if (!box) return;
  box.scrollIntoView?.({ block: "nearest" });
  box.querySelector("textarea")?.focus({ preventScroll: true });
};

/** Runs the action on Enter instead of the key's own effect. */
export const onEnter = (action: () => void) => (e: { key: string; preventDefault(): void }) => {
  if (e.key === "Enter") {
    e.preventDefault();
    action();
  }
};
