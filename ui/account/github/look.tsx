// Marks, icons, the method badge and the button looks of the GitHub import screen.
import type { ReactNode } from "react";
import { MethodBadge as SharedBadge, methodLook as sharedLook } from "../../shell/methodLook";

// The icons live in the page's one set.
export {
  BackArrow,
  CheckIcon,
  ChevronIcon as ChevronRight,
  RefreshIcon,
  RepoIcon,
} from "../../shell/icons";

// The method look is the page's one; this screen draws the outlined badge.
export const methodLook = (method: string) => sharedLook(method).outlined;

export const MethodBadge = ({ method }: { method: string }) => (
  <SharedBadge method={method} outlined />
);

export function Badge({ tone, children }: { tone: "grey" | "amber"; children: ReactNode }) {
  return (
    <span
      className={
        "rounded px-1 text-[9px] font-semibold " +
        (tone === "amber"
          ? "bg-amber-100 text-amber-700 dark:bg-amber-900/30 dark:text-amber-400"
          : "bg-zinc-100 text-zinc-500 dark:bg-zinc-800 dark:text-zinc-400")
      }
    >
      {children}
    </span>
  );
}

/** The look of the screen's and the dialog's close cross. */
export const closeLook =
  "rounded p-1 text-zinc-500 hover:bg-zinc-100 dark:text-zinc-400 dark:hover:bg-zinc-800";

/** The screen's filled button, dark in the light theme and light in the dark. */
export const darkButton =
  "inline-flex items-center justify-center gap-2 rounded-lg bg-zinc-900 px-4 py-2 text-xs font-semibold text-white hover:bg-zinc-700 disabled:cursor-not-allowed disabled:opacity-50 dark:bg-zinc-100 dark:text-zinc-900 dark:hover:bg-zinc-300";
