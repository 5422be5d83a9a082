// The sidebar's collections: named folders of node ids. A row opens or folds
// its folder and highlights it; a node row brings that node into view.
import {
  deleteCollection,
  newCollection,
  newCollectionId,
  toggleCollapsed,
  type NodeCollection,
} from "../history/collections";
import type { FlowNode, UrlNodeData } from "../records";
import { ChevronIcon, CloseIcon, FolderIcon, LinkIcon, PlusIcon } from "../../shell/icons";
import type { CollectionsUpdate } from "./useCollections";

export type CollectionsSectionProps = {
  collections: NodeCollection[];
  /** Changes the list and stores it. */
  setCollections(update: CollectionsUpdate): void;
  activeCollection: string | null;
  setActiveCollection(id: string | null): void;
  focusNode(nodeId: string): void;
  nodes: FlowNode[];
};

function nodeLabel(node: FlowNode): string {
  const data = node.data as UrlNodeData;
  return data.title || data.url || "Sin título";
}

export function CollectionsSection(p: CollectionsSectionProps) {
  const byId = new Map(p.nodes.map((n) => [n.id, n]));

  const create = () => {
    const made = newCollection(window.prompt("Nombre de la colección:"), newCollectionId());
    if (made) p.setCollections((list) => [...list, made]);
  };
  const toggle = (id: string) => {
    p.setActiveCollection(p.activeCollection === id ? null : id);
    p.setCollections((list) => toggleCollapsed(list, id));
  };
  const remove = (id: string) => {
    p.setCollections((list) => deleteCollection(list, id));
    if (p.activeCollection === id) p.setActiveCollection(null);
  };

  return (
    <section aria-label="Colecciones" className="mt-3 flex min-h-0 flex-col">
      <div className="flex items-center justify-between px-1 pb-1">
        <h2 className="text-[10px] font-semibold uppercase tracking-wider text-zinc-400">
          Colecciones
        </h2>
        <button
          type="button"
          aria-label="Nueva colección"
          title="Nueva colección"
          className="rounded p-0.5 text-zinc-400 hover:bg-zinc-100 hover:text-zinc-700 dark:hover:bg-zinc-800 dark:hover:text-zinc-200"
          onClick={create}
        >
          <PlusIcon size={12} />
        </button>
      </div>
      {p.collections.length === 0 ? (
        <p className="px-1 text-[11px] text-zinc-400">Agrupa tus endpoints en colecciones</p>
      ) : (
        <ul className="max-h-40 overflow-y-auto">
          {p.collections.map((c) => {
            const expanded = !c.collapsed;
            const active = p.activeCollection === c.id;
            return (
              <li key={c.id}>
                <div
                  role="button"
                  tabIndex={0}
                  aria-expanded={expanded}
                  aria-current={active ? "true" : undefined}
                  className={
                    "group flex cursor-pointer items-center gap-1.5 rounded-md px-1.5 py-1 text-xs transition-colors " +
                    (active
                      ? "bg-zinc-100 text-zinc-900 dark:bg-zinc-800 dark:text-zinc-100"
                      : "text-zinc-600 hover:bg-zinc-50 dark:text-zinc-300 dark:hover:bg-zinc-900")
                  }
                  onClick={() => toggle(c.id)}
                  onKeyDown={(e) => {
                    if (e.key === "Enter" || e.key === " ") {
                      e.preventDefault();
                      toggle(c.id);
                    }
                  }}
                >
                  <ChevronIcon
                    size={11}
                    className={"shrink-0 text-zinc-400 " + (expanded ? "rotate-90" : "")}
                  />
                  <FolderIcon size={13} className="shrink-0 text-zinc-400" />
                  <span className="min-w-0 flex-1 truncate">{c.name}</span>
                  <span className="text-[10px] text-zinc-400">{c.nodeIds.length}</span>
                  <button
                    type="button"
                    aria-label={"Eliminar colección " + c.name}
                    className="rounded p-0.5 text-zinc-400 opacity-0 hover:text-red-500 focus:opacity-100 group-hover:opacity-100"
                    onKeyDown={(e) => e.stopPropagation()}
                    onClick={(e) => {
                      e.stopPropagation();
                      remove(c.id);
                    }}
                  >
                    <CloseIcon size={10} />
                  </button>
                </div>
                {expanded &&
                  c.nodeIds.flatMap((id) => {
                    const node = byId.get(id);
                    return node
                      ? [
                          <button
                            key={id}
                            type="button"
                            className="flex w-full items-center gap-1.5 rounded-md py-1 pl-7 pr-1.5 text-left text-[11px] text-zinc-500 hover:bg-zinc-50 hover:text-zinc-900 dark:text-zinc-400 dark:hover:bg-zinc-900 dark:hover:text-zinc-100"
                            onClick={() => p.focusNode(id)}
                          >
                            <LinkIcon size={11} className="shrink-0" />
                            <span className="truncate">{nodeLabel(node)}</span>
                          </button>,
                        ]
                      : [];
                  })}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
