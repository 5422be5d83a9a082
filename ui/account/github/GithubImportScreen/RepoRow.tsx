// A repository of the list: expand and collapse, select, its badges and
// endpoint count, re-scan and remove on hover, and its endpoints below.
import { CloseIcon, GithubMark } from "../../../shell/icons";
import { countOf } from "../../../shell/words";
import { filteredEndpoints, type ImportAction, type ImportState } from "../importState";
import { Badge, ChevronRight, RefreshIcon } from "../look";
import type { GithubRepoEntry } from "../types";
import { RepoEndpoints } from "./RepoEndpoints";

export function RepoRow({
  repo,
  state,
  dispatch,
  onRescan,
}: {
  repo: GithubRepoEntry;
  state: ImportState;
  dispatch(action: ImportAction): void;
  onRescan(): void;
}) {
  const expanded = state.expanded.has(repo.id);
  const selected = state.selectedId === repo.id;
  const rescanning = state.rescanning.has(repo.id);
  const endpoints = selected ? filteredEndpoints(repo.endpoints, state.filter) : repo.endpoints;
  const selectAndToggle = () => {
    dispatch({ type: "select", id: repo.id });
    dispatch({ type: "toggleExpanded", id: repo.id });
  };
  return (
    <li data-testid="github-repo">
      <div
        className={
          "group mx-1.5 flex items-center gap-1 rounded-md px-1.5 py-1.5 " +
          (selected
            ? "bg-zinc-200/70 dark:bg-zinc-800"
            : "hover:bg-zinc-100 dark:hover:bg-zinc-800/60")
        }
      >
        <button
          type="button"
          aria-label={expanded ? "Contraer" : "Expandir"}
          aria-expanded={expanded}
          onClick={() => dispatch({ type: "toggleExpanded", id: repo.id })}
          className="rounded p-0.5 text-zinc-400 hover:text-zinc-700 dark:hover:text-zinc-200"
        >
          <ChevronRight
            size={12}
            className={"transition-transform " + (expanded ? "rotate-90" : "")}
          />
        </button>
        <button
          type="button"
          aria-hidden="true"
          tabIndex={-1}
          onClick={selectAndToggle}
          className="text-zinc-600 dark:text-zinc-300"
        >
          <GithubMark size={14} />
        </button>
        <button
          type="button"
          onClick={selectAndToggle}
          aria-current={selected ? "true" : undefined}
          className="min-w-0 flex-1 text-left"
        >
          <span className="flex items-center gap-1.5">
            <span className="truncate text-xs font-medium">{repo.name}</span>
            {repo.cached && <Badge tone="grey">Cache</Badge>}
            {repo.scanned && <Badge tone="amber">Scan</Badge>}
          </span>
          <span className="block text-[10px] text-zinc-500 dark:text-zinc-400">
            {countOf(repo.endpoints.length, "endpoint", "endpoints")}
          </span>
        </button>
        <span className="hidden shrink-0 items-center group-hover:flex">
          <button
            type="button"
            title="Re-escanear repositorio"
            aria-label="Re-escanear repositorio"
            disabled={rescanning}
            onClick={onRescan}
            className="rounded p-1 text-zinc-400 hover:bg-zinc-200 hover:text-zinc-700 disabled:opacity-60 dark:hover:bg-zinc-700 dark:hover:text-zinc-200"
          >
            <RefreshIcon size={12} className={rescanning ? "animate-spin" : ""} />
          </button>
          <button
            type="button"
            title="Quitar repositorio"
            aria-label="Quitar repositorio"
            onClick={() => dispatch({ type: "removed", id: repo.id })}
            className="rounded p-1 text-zinc-400 hover:bg-zinc-200 hover:text-red-600 dark:hover:bg-zinc-700"
          >
            <CloseIcon size={12} />
          </button>
        </span>
      </div>
      {expanded && (
        <RepoEndpoints
          endpoints={endpoints}
          state={state}
          dispatch={dispatch}
          emptyText={selected && state.filter ? "Sin resultados" : "Sin endpoints detectados"}
        />
      )}
    </li>
  );
}
