// The cross that closes a panel, a dialog, a notice or a tab. Each place keeps
// its own words and look; a plain panel corner is the default.
import type { ReactNode } from "react";
import { CloseIcon } from "./icons";

export function CloseButton({
  onClose,
  label = "Cerrar",
  className = "rounded p-1 text-zinc-500 hover:bg-zinc-100 dark:hover:bg-zinc-800",
  size = 13,
  children,
}: {
  onClose(): void;
  label?: string;
  className?: string;
  /** The icon's size. */
  size?: number;
  /** Drawn in place of the icon (a text "×" where the row is set in text). */
  children?: ReactNode;
}) {
  return (
    <button type="button" aria-label={label} className={className} onClick={onClose}>
      {children ?? <CloseIcon size={size} />}
    </button>
  );
}
