// The top bar's "Grupos": a filtered list of the titled groups on the canvas;
// choosing a group or one of its request nodes brings that node into view.
import { useReactFlow } from "@xyflow/react";
import { useEffect, useMemo, useRef, useState } from "react";
import { filterGroups, groupsOf, nodeCentre } from "../history/groupSearch";
import { DEFAULT_METHOD, methodDotColor, type FlowEdge, type FlowNode } from "../records";
import { ChevronIcon, LinkIcon, SearchIcon } from "../../shell/icons";

export type GroupSearchPopoverProps = { nodes: FlowNode[]; edges: FlowEdge[] };

const row =
  "flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-xs transition-colors " +
  "hover:bg-zinc-100 dark:hover:bg-zinc-800";

export function GroupSearchPopover({ nodes, edges }: GroupSearchPopoverProps) {
  const { setCenter } = useReactFlow();
  const [open, setOpen] = useState(false);
  const [filter, setFilter] = useState("");
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const boxRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!open) return;
    inputRef.current?.focus();
    const onMouseDown = (event: MouseEvent) => {
      if (!boxRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", onMouseDown);
    return () => document.removeEventListener("mousedown", onMouseDown);
  }, [open]);

  // Only while the list is shown: the canvas changes on every frame of a drag.
  const groups = useMemo(
    () => (open ? filterGroups(groupsOf(nodes, edges), filter) : []),
    [open, nodes, edges, filter],
  );

  const goTo = (node: FlowNode) => {
    const { x, y } = nodeCentre(node);
    void setCenter(x, y, { zoom: 1.5, duration: 300 });
    setOpen(false);
  };
  const toggle = (id: string) =>
    setExpanded((ids) => {
      const next = new Set(ids);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  return (
    <div ref={boxRef} className="relative">
      <button
        type="button"
        title="Buscar grupo"
        aria-expanded={open}
        className="flex h-8 items-center gap-1.5 rounded-md border border-zinc-200 px-3 text-xs font-medium text-zinc-600 hover:bg-zinc-50 hover:text-zinc-900 dark:border-zinc-800 dark:text-zinc-300 dark:hover:bg-zinc-900 dark:hover:text-zinc-100"
        onClick={() => setOpen((o) => !o)}
      >
        <SearchIcon size={13} />
        Grupos
      </button>
      {open && (
        <div
          role="dialog"
          aria-label="Buscar grupo"
          className="absolute left-1/2 top-full z-50 mt-1.5 w-72 -translate-x-1/2 rounded-lg border border-zinc-200 bg-white p-2 shadow-tinted-lg dark:border-zinc-700 dark:bg-zinc-900"
        >
          <input
            ref={inputRef}
            value={filter}
            placeholder="Filtrar grupos..."
            aria-label="Filtrar grupos"
            className="mb-1.5 w-full rounded-md border border-zinc-200 bg-transparent px-2 py-1.5 text-xs text-zinc-900 outline-none placeholder:text-zinc-400 focus:border-zinc-400 dark:border-zinc-700 dark:text-zinc-100"
            onChange={(e) => setFilter(e.target.value)}
          />
          {groups.length === 0 ? (
            <p className="px-2 py-3 text-center text-xs text-zinc-500 dark:text-zinc-400">
              {filter ? "Sin resultados" : "No hay grupos con nombre"}
            </p>
          ) : (
            <ul className="max-h-64 overflow-y-auto">
              {groups.map((g) => {
                const isOpen = expanded.has(g.head.id);
                return (
                  <li key={g.head.id}>
                    <div className="flex items-center">
                      <button type="button" className={row} onClick={() => goTo(g.head)}>
                        <LinkIcon size={12} className="shrink-0 text-emerald-500" />
                        <span className="truncate text-zinc-800 dark:text-zinc-100">{g.title}</span>
                      </button>
                      {g.requests.length > 0 && (
                        <button
                          type="button"
                          aria-label={(isOpen ? "Plegar " : "Desplegar ") + g.title}
                          aria-expanded={isOpen}
                          className="rounded p-1 text-zinc-400 hover:bg-zinc-100 hover:text-zinc-700 dark:hover:bg-zinc-800 dark:hover:text-zinc-200"
                          onClick={() => toggle(g.head.id)}
                        >
                          <ChevronIcon size={12} className={isOpen ? "rotate-90" : ""} />
                        </button>
                      )}
                    </div>
                    {isOpen &&
                      g.requests.map((r) => {
                        const method = r.data.method ?? DEFAULT_METHOD;
                        const color = methodDotColor(method);
                        return (
                          <button
                            key={r.id}
                            type="button"
                            className={row + " pl-7"}
                            onClick={() => goTo(r)}
                          >
                            <span
                              className="h-1.5 w-1.5 shrink-0 rounded-full"
                              style={{ background: color }}
                            />
                            <span className="font-mono font-semibold" style={{ color }}>
                              {method}
                            </span>
                            <span className="text-zinc-500 dark:text-zinc-400">Solicitud</span>
                          </button>
                        );
                      })}
                  </li>
                );
              })}
            </ul>
          )}
        </div>
      )}
    </div>
  );
}
