// Shared pieces of the node inspectors' look.
import type { ReactNode } from "react";

export function FieldLabel({ children }: { children: ReactNode }) {
  return (
    <div className="mb-1.5 text-[10px] font-semibold uppercase tracking-wider text-zinc-500 dark:text-zinc-400">
      {children}
    </div>
  );
}

export const textInput =
  "w-full rounded-md border border-zinc-200 bg-white px-2 py-1.5 text-xs text-zinc-800 outline-none " +
  "focus:border-emerald-400 dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-100";

/**
 * One button of a row of choices; the chosen one is underlined, in `color`
 * when given, else in the theme's strongest text colour. Unchosen ones stay
 * dim enough that the chosen one stands out in both themes.
 */
export function Choice({
  active,
  color,
  onClick,
  children,
}: {
  active: boolean;
  color?: string;
  onClick(): void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-pressed={active}
      onClick={onClick}
      className={
        "flex-1 border-b-2 px-1.5 py-1 text-[11px] font-semibold transition-colors " +
        (active
          ? "border-current bg-zinc-50 dark:bg-zinc-800 " +
            (color ? "" : "text-zinc-900 dark:text-zinc-50")
          : "border-transparent text-zinc-500 hover:text-zinc-800 dark:hover:text-zinc-200")
      }
      style={active && color ? { color } : undefined}
    >
      {children}
    </button>
  );
}
