// The list of repositories on the left: the buttons that add one by address
// or from the account, the endpoint filter of the selected one, and a row per
// repository.
import type { ReactNode } from "react";
import { CloseIcon, LinkIcon, PlusIcon } from "../../../shell/icons";
import type { ImportAction, ImportState } from "../importState";
import type { GithubRepoEntry } from "../types";
import { RepoRow } from "./RepoRow";

function SidebarButton({
  label,
  onClick,
  children,
}: {
  label: string;
  onClick(): void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      onClick={onClick}
      className="rounded p-1 text-zinc-500 hover:bg-zinc-200/70 dark:text-zinc-400 dark:hover:bg-zinc-800"
    >
      {children}
    </button>
  );
}

export function RepoSidebar({
  state,
  dispatch,
  onRescan,
  onConnect,
  onAdd,
}: {
  state: ImportState;
  dispatch(action: ImportAction): void;
  onRescan(repo: GithubRepoEntry): void;
  onConnect(): void;
  onAdd(): void;
}) {
  return (
    <aside
      aria-label="Repositorios"
      className="flex w-[240px] shrink-0 flex-col border-r border-zinc-200 bg-zinc-50/60 dark:border-zinc-800 dark:bg-zinc-900/40"
    >
      <div className="flex items-center justify-between px-3 pb-2 pt-3">
        <span className="text-[11px] font-semibold text-zinc-500 dark:text-zinc-400">
          Repositorios
        </span>
        <div className="flex items-center gap-0.5">
          <SidebarButton label="Agregar repositorio por URL" onClick={onAdd}>
            <LinkIcon size={13} />
          </SidebarButton>
          <SidebarButton label="Traer repositorios" onClick={onConnect}>
            <PlusIcon size={13} />
          </SidebarButton>
        </div>
      </div>
      {state.selectedId && (
        <div className="relative px-3 pb-2">
          <input
            value={state.filter}
            onChange={(e) => dispatch({ type: "filter", text: e.target.value })}
            placeholder="Filtrar endpoints..."
            aria-label="Filtrar endpoints"
            className="w-full rounded-md border border-zinc-200 bg-white py-1.5 pl-2 pr-7 text-xs outline-none focus:border-zinc-400 dark:border-zinc-700 dark:bg-zinc-900"
          />
          {state.filter && (
            <button
              type="button"
              aria-label="Limpiar filtro"
              onClick={() => dispatch({ type: "filter", text: "" })}
              className="absolute right-4 top-1.5 rounded p-0.5 text-zinc-400 hover:text-zinc-600 dark:hover:text-zinc-200"
            >
              <CloseIcon size={12} />
            </button>
          )}
        </div>
      )}
      <ul className="min-h-0 flex-1 overflow-y-auto pb-3">
        {state.repos.map((repo) => (
          <RepoRow
            key={repo.id}
            repo={repo}
            state={state}
            dispatch={dispatch}
            onRescan={() => onRescan(repo)}
          />
        ))}
      </ul>
    </aside>
  );
}
