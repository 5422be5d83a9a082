// Places in the frame for panels and screens that other parts of the program
// supply. Until a piece is wired in, its place stays empty or shows a short
// notice with a way back.
import type { ReactNode } from "react";
import { CloseIcon } from "../canvas/icons";
import { closeButton, Modal } from "./Modal";

/** Wraps the entries reserved for signed-in users; open to everyone until the gate is wired in. */
export function SignInGate({ children }: { label: string; children: ReactNode }) {
  return <>{children}</>;
}

export function PendingPanel({
  title,
  onClose,
  wide = false,
}: {
  title: string;
  onClose(): void;
  wide?: boolean;
}) {
  return (
    <div
      className={
        "flex h-full flex-col border-l border-zinc-200 bg-white dark:border-zinc-800 dark:bg-zinc-950 " +
        (wide ? "w-full" : "w-80")
      }
    >
      <header className="flex items-center justify-between border-b border-zinc-200 px-4 py-3 dark:border-zinc-800">
        <span className="text-sm font-semibold text-zinc-800 dark:text-zinc-100">{title}</span>
        <button
          type="button"
          aria-label="Cerrar"
          className="rounded p-1 text-zinc-500 hover:bg-zinc-100 dark:hover:bg-zinc-800"
          onClick={onClose}
        >
          <CloseIcon size={13} />
        </button>
      </header>
      <p className="p-4 text-xs text-zinc-500 dark:text-zinc-400">No disponible todavía.</p>
    </div>
  );
}

export function PendingDialog({ title, onClose }: { title: string; onClose(): void }) {
  return (
    <Modal onClose={onClose} label={title}>
      <h2 className="text-sm font-semibold text-zinc-900 dark:text-zinc-100">{title}</h2>
      <p className="mt-2 text-xs text-zinc-500 dark:text-zinc-400">No disponible todavía.</p>
      <button type="button" className={closeButton} onClick={onClose}>
        Cerrar
      </button>
    </Modal>
  );
}
