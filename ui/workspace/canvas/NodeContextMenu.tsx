// The menu a right click opens on a node.
import { useEffect, useRef } from "react";
import type { NodeCollection } from "../history/collections";

export type NodeContextMenuProps = {
  x: number;
  y: number;
  nodeId: string;
  locked: boolean;
  onDuplicate(): void;
  onToggleLock(): void;
  collections: NodeCollection[];
  onAddToCollection(collectionId: string, nodeId: string): void;
  onDelete(): void;
  onClose(): void;
};

// The text colour stays out of the shared part: two colour classes on one
// element are decided by the style sheet's order, not by the class list's.
const entry =
  "flex w-full items-center px-3 py-1.5 text-left text-xs hover:bg-zinc-100 dark:hover:bg-zinc-800";
const item = entry + " text-zinc-700 dark:text-zinc-200";
const dangerItem = entry + " text-red-600 dark:text-red-400";

export function NodeContextMenu({
  x,
  y,
  nodeId,
  locked,
  onDuplicate,
  onToggleLock,
  collections,
  onAddToCollection,
  onDelete,
  onClose,
}: NodeContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onDown = (e: globalThis.MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) onClose();
    };
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [onClose]);

  const then = (action: () => void) => () => {
    action();
    onClose();
  };

  return (
    <div
      ref={ref}
      role="menu"
      className="screen-enter fixed z-50 w-40 overflow-hidden rounded-lg border border-zinc-200 bg-white py-1 shadow-tinted-lg dark:border-zinc-700 dark:bg-zinc-900"
      style={{ left: x, top: y }}
    >
      <button type="button" role="menuitem" className={item} onClick={then(onDuplicate)}>
        Duplicar
      </button>
      <button type="button" role="menuitem" className={item} onClick={then(onToggleLock)}>
        {locked ? "Desbloquear" : "Bloquear"}
      </button>
      {collections.length > 0 && (
        <div className="border-t border-zinc-100 py-1 dark:border-zinc-800">
          <div className="px-3 py-1 text-[10px] font-semibold uppercase tracking-wider text-zinc-400">
            Agregar a colección
          </div>
          {collections.map((c) => (
            <button
              key={c.id}
              type="button"
              role="menuitem"
              className={item}
              title={c.name}
              onClick={then(() => onAddToCollection(c.id, nodeId))}
            >
              <span className="truncate">{c.name}</span>
            </button>
          ))}
        </div>
      )}
      <div className="border-t border-zinc-100 dark:border-zinc-800" />
      <button type="button" role="menuitem" className={dangerItem} onClick={then(onDelete)}>
        Eliminar
      </button>
    </div>
  );
}
