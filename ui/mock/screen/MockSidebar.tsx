// The list of mock APIs: filter by method, search by name, pinned first,
// grouped by collection.
import { useEffect, useRef } from "react";
import { PlusIcon, SearchIcon, StarIcon } from "../../shell/icons";
import type { MockApi } from "../mockApis";
import { mockMethods } from "../operations";
import { iconButton } from "./look";
import { methodLook } from "../../shell/methodLook";
import { routeOf } from "../../shell/paths";
import { CloseButton } from "../../shell/CloseButton";

export type MockSidebarProps = {
  mockApis: MockApi[];
  /** "Todas" or a method. */
  filter: string;
  search: string;
  activeTabApiId: string | null;
  onSetFilter(filter: string): void;
  onSetSearch(search: string): void;
  onSelectApi(apiId: string): void;
  onTogglePin(apiId: string): void;
  onNewApi(): void;
  onClose(): void;
};

type Group = { name: string | null; apis: MockApi[] };

/** Pinned first, then grouped: named groups by name, the unnamed one last. */
export function sidebarGroups(shown: MockApi[]): Group[] {
  const ordered = [...shown.filter((a) => a.pinned), ...shown.filter((a) => !a.pinned)];
  const groups = new Map<string | null, MockApi[]>();
  for (const api of ordered) {
    const key = api.collection ? api.collection : null;
    groups.set(key, [...(groups.get(key) ?? []), api]);
  }
  const named = [...groups.keys()]
    .filter((k): k is string => k !== null)
    .sort((a, b) => a.localeCompare(b));
  const result: Group[] = named.map((name) => ({ name, apis: groups.get(name)! }));
  if (groups.has(null)) result.push({ name: null, apis: groups.get(null)! });
  return result;
}

export function shownApis(list: MockApi[], filter: string, search: string): MockApi[] {
  const needle = search.toLowerCase();
  return list.filter(
    (api) =>
      (filter === "Todas" || api.methods.includes(filter)) &&
      (api.name ?? "").toLowerCase().includes(needle),
  );
}

function Row({
  api,
  active,
  onSelect,
  onTogglePin,
}: {
  api: MockApi;
  active: boolean;
  onSelect(): void;
  onTogglePin(): void;
}) {
  return (
    <div
      className={
        "group flex items-start gap-1 rounded-lg px-1.5 py-1.5 " +
        (active ? "bg-zinc-100 dark:bg-zinc-800" : "hover:bg-zinc-50 dark:hover:bg-zinc-900")
      }
    >
      <button
        type="button"
        aria-label={api.pinned ? "Desfijar" : "Fijar"}
        aria-pressed={api.pinned}
        onClick={onTogglePin}
        className={
          "mt-0.5 rounded p-0.5 " +
          (api.pinned ? "text-amber-500" : "text-zinc-300 hover:text-amber-500 dark:text-zinc-600")
        }
      >
        <StarIcon size={12} fill={api.pinned ? "currentColor" : "none"} />
      </button>
      <button
        type="button"
        onClick={onSelect}
        aria-current={active ? "true" : undefined}
        className="min-w-0 flex-1 text-left"
      >
        <div className="flex items-center gap-1.5">
          <span className="truncate text-xs font-medium text-zinc-800 dark:text-zinc-100">
            {api.name}
          </span>
          <span className="flex shrink-0 gap-0.5">
            {api.methods.map((m, i) => (
              <span
                key={i}
                className="h-1.5 w-1.5 rounded-full"
                style={{ background: methodLook(m).dot }}
              />
            ))}
          </span>
          <span
            data-testid="running-dot"
            title={api.running ? "Activo" : "Detenido"}
            className={
              "ml-auto h-2 w-2 shrink-0 rounded-full " +
              (api.running ? "bg-emerald-500" : "bg-zinc-300 dark:bg-zinc-600")
            }
          />
        </div>
        {/* The methods wrap and the path keeps a line of its own: six methods fill a row. */}
        <div className="mt-0.5 flex min-w-0 flex-wrap items-center gap-x-1.5 font-mono text-[10px]">
          {api.methods.map((m, i) => (
            <span key={i} className="font-semibold" style={{ color: methodLook(m).text }}>
              {m}
            </span>
          ))}
        </div>
        <p
          title={routeOf(api.path)}
          className="truncate font-mono text-[10px] text-zinc-400 dark:text-zinc-500"
        >
          {routeOf(api.path)}
        </p>
      </button>
    </div>
  );
}

export function MockSidebar(props: MockSidebarProps) {
  const { mockApis, filter, search, activeTabApiId } = props;
  const shown = shownApis(mockApis, filter, search);
  const chips = ["Todas", ...mockMethods];
  const list = useRef<HTMLDivElement>(null);

  // The API a tab shows is in view in the list: one just made or imported
  // may be below the list's visible end.
  useEffect(() => {
    list.current?.querySelector('[aria-current="true"]')?.scrollIntoView?.({ block: "nearest" });
  }, [activeTabApiId]);

  return (
    <div className="flex min-h-0 w-[240px] flex-1 flex-col">
      <div className="flex items-center justify-between px-3 pb-2 pt-3">
        <h2 className="text-sm font-semibold text-zinc-900 dark:text-zinc-100">APIs de prueba</h2>
        <CloseButton className={iconButton} onClose={props.onClose} />
      </div>
      <div className="flex flex-wrap gap-1 px-3 pb-2" role="group" aria-label="Filtrar por método">
        {chips.map((chip) => (
          <button
            key={chip}
            type="button"
            aria-pressed={filter === chip}
            onClick={() => props.onSetFilter(chip)}
            className={
              "flex items-center gap-1 rounded-full border px-2 py-0.5 text-[10px] font-semibold transition-colors " +
              (filter === chip
                ? "border-zinc-900 bg-zinc-900 text-white dark:border-zinc-100 dark:bg-zinc-100 dark:text-zinc-900"
                : "border-zinc-200 text-zinc-500 hover:border-zinc-300 dark:border-zinc-700 dark:text-zinc-400")
            }
          >
            <span
              className="h-1.5 w-1.5 rounded-full"
              style={{ background: chip === "Todas" ? "#a1a1aa" : methodLook(chip).dot }}
            />
            {chip}
          </button>
        ))}
      </div>
      <div className="relative px-3 pb-2">
        <SearchIcon
          size={12}
          className="pointer-events-none absolute left-5 top-1/2 -translate-y-1/2 text-zinc-400"
        />
        <input
          aria-label="Buscar APIs"
          placeholder="Buscar..."
          value={search}
          onChange={(e) => props.onSetSearch(e.target.value)}
          className="w-full rounded-md border border-zinc-200 bg-white py-1.5 pl-7 pr-2 text-xs text-zinc-800 outline-none placeholder:text-zinc-400 focus:border-emerald-400 dark:border-zinc-700 dark:bg-zinc-950 dark:text-zinc-100"
        />
      </div>
      <div ref={list} className="min-h-0 flex-1 overflow-y-auto px-2" aria-label="Lista de APIs">
        {mockApis.length === 0 ? (
          <div className="px-2 py-8 text-center">
            <p className="text-xs font-medium text-zinc-600 dark:text-zinc-300">
              No hay APIs de prueba
            </p>
            <p className="mt-1 text-[11px] text-zinc-400">Crea una desde el botón de abajo</p>
          </div>
        ) : shown.length === 0 ? (
          <p className="px-2 py-8 text-center text-xs text-zinc-400">Sin resultados</p>
        ) : (
          sidebarGroups(shown).map((group) => (
            <div key={group.name ?? ""} className="mb-2">
              {group.name !== null && (
                <div className="truncate px-2 pb-1 pt-2 text-[10px] font-semibold uppercase tracking-wider text-zinc-400">
                  {group.name}
                </div>
              )}
              {group.apis.map((api) => (
                <Row
                  key={api.id}
                  api={api}
                  active={api.id === activeTabApiId}
                  onSelect={() => props.onSelectApi(api.id)}
                  onTogglePin={() => props.onTogglePin(api.id)}
                />
              ))}
            </div>
          ))
        )}
      </div>
      <div className="px-3 py-2">
        <button
          type="button"
          onClick={props.onNewApi}
          className="flex w-full items-center justify-center gap-1.5 rounded-lg bg-emerald-600 px-3 py-2 text-xs font-semibold text-white hover:bg-emerald-500"
        >
          <PlusIcon size={13} />
          Nueva API
        </button>
      </div>
    </div>
  );
}
