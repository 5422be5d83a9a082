import { defaultAction, Dialog, dialogCloseButton } from "../../shell/Dialog";

const SHORTCUTS = [
  ["Deshacer", "Ctrl+Z"],
  ["Rehacer", "Ctrl+Shift+Z"],
  ["Rehacer", "Ctrl+Y"],
  ["Eliminar nodo", "Supr"],
] as const;

export function ShortcutsDialog({ onClose }: { onClose(): void }) {
  return (
    <Dialog onClose={onClose} blur={false} label="Atajos de teclado">
      <h2 className="mb-3 text-sm font-semibold text-zinc-900 dark:text-zinc-100">
        Atajos de teclado
      </h2>
      <ul className="flex flex-col gap-2">
        {SHORTCUTS.map(([label, keys]) => (
          <li key={keys} className="flex items-center justify-between text-xs">
            <span className="text-zinc-600 dark:text-zinc-300">{label}</span>
            <kbd className="rounded border border-zinc-200 bg-zinc-50 px-1.5 py-0.5 font-mono text-[11px] text-zinc-700 dark:border-zinc-700 dark:bg-zinc-800 dark:text-zinc-200">
              {keys}
            </kbd>
          </li>
        ))}
      </ul>
      <button type="button" className={dialogCloseButton} onClick={onClose} {...defaultAction}>
        Cerrar
      </button>
    </Dialog>
  );
}
