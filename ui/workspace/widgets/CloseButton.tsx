// The small cross in the corner of a panel or dialog.
import { CloseIcon } from "../../shell/icons";

export function CloseButton({ onClose }: { onClose(): void }) {
  return (
    <button
      type="button"
      aria-label="Cerrar"
      className="rounded p-1 text-zinc-500 hover:bg-zinc-100 dark:hover:bg-zinc-800"
      onClick={onClose}
    >
      <CloseIcon size={13} />
    </button>
  );
}
