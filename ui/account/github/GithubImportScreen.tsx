// "Desde GitHub": repositories connected by address or from the linked
// account, their endpoints, and the hand-over of the chosen ones to the canvas
// or to new mock APIs.
import { useCallback, useEffect, useReducer, useState, type ReactNode } from "react";
import { endpointUrl, type GithubImportScreenProps } from "../discoveredEndpoint";
import { failureMessage } from "../../shell/bridge";
import { CloseIcon, GithubMark, LinkIcon, PlusIcon, SpinnerIcon } from "../../shell/icons";
import { countOf } from "../../shell/words";
import { CloseButton } from "../../shell/CloseButton";
import { clearAnalysisCache } from "./analysisCache";
import { analyzeRepository } from "./analyzeRepository";
import { ConnectDialog, useConnectDialog } from "./ConnectDialog";
import { GithubFailure, githubBases } from "./githubApi";
import {
  chosenEndpoints,
  filteredEndpoints,
  importReducer,
  initialImportState,
  loadStoredRepos,
  loadStoredSelectedId,
  repoEntry,
  splitParameters,
  storeRepos,
  storeSelectedId,
  type ImportState,
} from "./importState";
import {
  BackArrow,
  Badge,
  CheckIcon,
  closeLook,
  ChevronRight,
  MethodBadge,
  methodLook,
  RefreshIcon,
} from "./look";
import { endpointKey, type GithubRepoEntry } from "./types";

const plural = (count: number, word: string) => word + (count === 1 ? "" : "s");

export function GithubImportScreen({
  onClose,
  onImport,
  onCreateMockApi,
}: GithubImportScreenProps) {
  const [state, dispatch] = useReducer(importReducer, undefined, () =>
    initialImportState(loadStoredRepos(), loadStoredSelectedId()),
  );
  const [adding, setAdding] = useState(false);
  const [address, setAddress] = useState("");
  const [analysing, setAnalysing] = useState(false);

  useEffect(() => storeRepos(state.repos), [state.repos]);
  useEffect(() => storeSelectedId(state.selectedId), [state.selectedId]);

  const onImported = useCallback(
    (entries: GithubRepoEntry[]) => dispatch({ type: "added", entries }),
    [],
  );
  const dialog = useConnectDialog(onImported);

  const add = async () => {
    if (analysing || !address.trim()) return;
    setAnalysing(true);
    try {
      // The cache key is made from the address as typed.
      const result = await analyzeRepository(address);
      dispatch({ type: "added", entries: [repoEntry(address.trim(), result)] });
      setAddress("");
      setAdding(false);
    } catch (error) {
      window.alert("Error: " + failureMessage(error));
    } finally {
      setAnalysing(false);
    }
  };

  const rescan = async (repo: GithubRepoEntry) => {
    dispatch({ type: "rescanStarted", id: repo.id });
    clearAnalysisCache(repo.url);
    try {
      // When nothing answered (offline, rate-limited) the empty list says
      // nothing about the repository: what it showed before stays.
      const progress = { answered: false };
      const result = await analyzeRepository(repo.url, progress);
      dispatch({ type: "rescanEnded", id: repo.id, result: progress.answered ? result : null });
    } catch (error) {
      dispatch({ type: "rescanEnded", id: repo.id, result: null });
      // What it showed before stays; why the re-scan failed is told.
      if (error instanceof GithubFailure) window.alert("Error: " + error.message);
    }
  };

  const leaveAdding = () => {
    setAdding(false);
    setAddress("");
  };

  let view: ReactNode;
  if (adding) {
    view = (
      <>
        <Header title="Agregar repositorio" onBack={leaveAdding}>
          <CloseButton className={closeLook} size={14} onClose={leaveAdding} />
        </Header>
        <AddingView
          address={address}
          setAddress={setAddress}
          analysing={analysing}
          onAdd={() => void add()}
        />
      </>
    );
  } else if (state.repos.length === 0) {
    view = (
      <>
        <Header title="Desde GitHub" onBack={onClose} />
        <EmptyView onAdd={() => setAdding(true)} onConnect={() => void dialog.open()} />
        <ConnectDialog control={dialog} />
      </>
    );
  } else {
    const selected = state.repos.find((r) => r.id === state.selectedId);
    view = (
      <>
        <Header title="Desde GitHub" onBack={onClose}>
          {selected && (
            <span className="text-xs text-zinc-500 dark:text-zinc-400">
              {countOf(selected.endpoints.length, "endpoint", "endpoints")}
            </span>
          )}
        </Header>
        <div className="flex min-h-0 flex-1">
          <RepoSidebar
            state={state}
            dispatch={dispatch}
            onRescan={(repo) => void rescan(repo)}
            onConnect={() => void dialog.open()}
            onAdd={() => setAdding(true)}
          />
          <EndpointPanel
            state={state}
            repo={selected}
            onImport={() => {
              const chosen = chosenEndpoints(state);
              if (chosen.length > 0) onImport(chosen);
            }}
            onCreateMockApi={() => onCreateMockApi(chosenEndpoints(state))}
          />
        </div>
        <ConnectDialog control={dialog} />
      </>
    );
  }

  return (
    <section
      aria-label="Desde GitHub"
      className="relative flex h-full flex-col bg-white text-zinc-900 dark:bg-zinc-950 dark:text-zinc-100"
    >
      {view}
    </section>
  );
}

function Header({
  title,
  onBack,
  children,
}: {
  title: string;
  onBack(): void;
  children?: ReactNode;
}) {
  return (
    <header className="flex h-12 shrink-0 items-center gap-3 border-b border-zinc-200 px-4 dark:border-zinc-800">
      <button
        type="button"
        onClick={onBack}
        className="inline-flex items-center gap-1.5 rounded-md px-2 py-1 text-xs font-medium text-zinc-600 hover:bg-zinc-100 dark:text-zinc-300 dark:hover:bg-zinc-800"
      >
        <BackArrow size={14} />
        Volver
      </button>
      <span className="h-4 w-px bg-zinc-200 dark:bg-zinc-800" />
      <h1 className="flex items-center gap-2 text-sm font-semibold">
        <GithubMark size={16} />
        {title}
      </h1>
      <div className="ml-auto flex items-center">{children}</div>
    </header>
  );
}

const darkButton =
  "inline-flex items-center justify-center gap-2 rounded-lg bg-zinc-900 px-4 py-2 text-xs font-semibold text-white hover:bg-zinc-700 disabled:cursor-not-allowed disabled:opacity-50 dark:bg-zinc-100 dark:text-zinc-900 dark:hover:bg-zinc-300";

function EmptyView({ onAdd, onConnect }: { onAdd(): void; onConnect(): void }) {
  return (
    <div className="flex flex-1 items-center justify-center p-6">
      <div className="flex w-full max-w-sm flex-col items-center text-center">
        <span className="flex h-14 w-14 items-center justify-center rounded-xl bg-zinc-100 text-zinc-700 dark:bg-zinc-800 dark:text-zinc-200">
          <GithubMark size={26} />
        </span>
        <h2 className="mt-4 text-base font-semibold">Aún no tienes repositorios conectados</h2>
        <p className="mt-2 text-xs leading-relaxed text-zinc-500 dark:text-zinc-400">
          Agrega al menos un repositorio de GitHub para importar sus endpoints y empezar a construir
          tus peticiones.
        </p>
        <button type="button" onClick={onAdd} className={darkButton + " mt-5 w-full"}>
          <PlusIcon size={14} />
          Agregar repositorio
        </button>
        <div className="my-4 flex w-full items-center gap-3 text-[11px] text-zinc-400">
          <span className="h-px flex-1 bg-zinc-200 dark:bg-zinc-800" />o
          <span className="h-px flex-1 bg-zinc-200 dark:bg-zinc-800" />
        </div>
        <button
          type="button"
          onClick={onConnect}
          className="inline-flex w-full items-center justify-center gap-2 rounded-lg border border-zinc-300 px-4 py-2 text-xs font-semibold text-zinc-700 hover:bg-zinc-50 dark:border-zinc-700 dark:text-zinc-200 dark:hover:bg-zinc-900"
        >
          <GithubMark size={14} />
          Conectar a GitHub
        </button>
      </div>
    </div>
  );
}

function AddingView({
  address,
  setAddress,
  analysing,
  onAdd,
}: {
  address: string;
  setAddress(text: string): void;
  analysing: boolean;
  onAdd(): void;
}) {
  const disabled = analysing || !address.trim();
  return (
    <div className="flex flex-1 items-start justify-center p-10">
      <div className="w-full max-w-lg">
        <h2 className="text-sm font-semibold">URL del repositorio</h2>
        <p className="mt-1 text-xs text-zinc-500 dark:text-zinc-400">
          Ingresa la URL de un repositorio público de GitHub para analizar sus endpoints.
        </p>
        <div className="mt-4 flex gap-2">
          <input
            autoFocus
            aria-label="URL del repositorio"
            value={address}
            placeholder={githubBases().web + "/usuario/repo"}
            onChange={(e) => setAddress(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && !disabled) onAdd();
            }}
            className="min-w-0 flex-1 rounded-lg border border-zinc-300 bg-white px-3 py-2 font-mono text-xs outline-none focus:border-zinc-500 dark:border-zinc-700 dark:bg-zinc-900 dark:focus:border-zinc-500"
          />
          <button type="button" disabled={disabled} onClick={onAdd} className={darkButton}>
            {analysing && <SpinnerIcon size={14} />}
            {analysing ? "Analizando..." : "Agregar"}
          </button>
        </div>
      </div>
    </div>
  );
}

type Dispatch = (action: Parameters<typeof importReducer>[1]) => void;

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

function RepoSidebar({
  state,
  dispatch,
  onRescan,
  onConnect,
  onAdd,
}: {
  state: ImportState;
  dispatch: Dispatch;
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

function RepoRow({
  repo,
  state,
  dispatch,
  onRescan,
}: {
  repo: GithubRepoEntry;
  state: ImportState;
  dispatch: Dispatch;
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
        <ul className="ml-6 mr-1.5 mt-0.5 space-y-px">
          {endpoints.length === 0 ? (
            <li className="px-2 py-1.5 text-[11px] text-zinc-400">
              {selected && state.filter ? "Sin resultados" : "Sin endpoints detectados"}
            </li>
          ) : (
            endpoints.map((endpoint, i) => {
              const key = endpointKey(endpoint);
              const isDetail = state.detail === endpoint;
              return (
                <li key={key + i}>
                  <button
                    type="button"
                    data-testid="github-endpoint"
                    aria-pressed={state.selectedKeys.has(key)}
                    onClick={() => dispatch({ type: "toggleEndpoint", endpoint })}
                    className={
                      "flex w-full items-center gap-2 rounded px-2 py-1 text-left " +
                      (isDetail
                        ? "bg-blue-50 dark:bg-blue-900/20"
                        : "hover:bg-zinc-100 dark:hover:bg-zinc-800/60")
                    }
                  >
                    <MethodBadge method={endpoint.method} />
                    <span className="min-w-0 flex-1 truncate font-mono text-[11px]">
                      {endpoint.path}
                    </span>
                    {state.selectedKeys.has(key) && (
                      <CheckIcon
                        size={12}
                        className="shrink-0 text-emerald-500"
                        aria-label="Seleccionado"
                      />
                    )}
                  </button>
                </li>
              );
            })
          )}
        </ul>
      )}
    </li>
  );
}

function EndpointPanel({
  state,
  repo,
  onImport,
  onCreateMockApi,
}: {
  state: ImportState;
  repo: GithubRepoEntry | undefined;
  onImport(): void;
  onCreateMockApi(): void;
}) {
  const endpoint = state.detail;
  if (!endpoint || !repo) {
    return (
      <div className="flex flex-1 items-center justify-center p-6">
        <div className="max-w-xs text-center">
          <h2 className="text-sm font-semibold">Seleccioná un endpoint</h2>
          <p className="mt-1 text-xs text-zinc-500 dark:text-zinc-400">
            Hacé clic en un endpoint de la barra lateral para ver sus detalles y luego llevarlo al
            diagrama.
          </p>
        </div>
      </div>
    );
  }
  // The detail may be an endpoint of another expanded repository: its address
  // comes from its own repository, and only what the buttons hand over (the
  // selected repository's chosen endpoints) counts as selected.
  const owner = state.repos.find((r) => r.endpoints.includes(endpoint)) ?? repo;
  const url = endpointUrl(endpoint, owner.baseUrl);
  const { route, query } = splitParameters(endpoint);
  const chosen = chosenEndpoints(state);
  const count = chosen.length;
  const isChosen = chosen.some((e) => endpointKey(e) === endpointKey(endpoint));
  return (
    <div className="flex min-w-0 flex-1 flex-col">
      <div className="min-h-0 flex-1 space-y-5 overflow-y-auto p-6">
        <div>
          <div className="flex items-center gap-2">
            <MethodBadge method={endpoint.method} />
            <span className="break-all font-mono text-sm font-semibold">{endpoint.path}</span>
          </div>
          {endpoint.summary && <p className="mt-2 text-sm">{endpoint.summary}</p>}
          {endpoint.description !== undefined && (
            <p className="mt-1 text-xs text-zinc-500 dark:text-zinc-400">{endpoint.description}</p>
          )}
        </div>

        <Part title="URL real">
          <code className="block break-all rounded-md bg-zinc-100 px-3 py-2 font-mono text-xs dark:bg-zinc-900">
            {url}
          </code>
        </Part>

        {route.length > 0 && <ParamList title="Parámetros de ruta" rows={route} />}
        {query.length > 0 && <ParamList title="Parámetros de consulta" rows={query} />}

        {endpoint.headers && endpoint.headers.length > 0 && (
          <Part title={"Headers (" + endpoint.headers.length + ")"}>
            <ul className="space-y-1 font-mono text-xs">
              {endpoint.headers.map((h, i) => (
                <li key={h.name + i}>{h.name + ": " + (h.value || "—")}</li>
              ))}
            </ul>
          </Part>
        )}

        {endpoint.body !== undefined && (
          <Part
            title="Cuerpo de la petición"
            extra={endpoint.contentType && <Badge tone="grey">{endpoint.contentType}</Badge>}
          >
            <pre className="max-h-64 overflow-auto rounded-md bg-zinc-100 p-3 font-mono text-[11px] dark:bg-zinc-900">
              {endpoint.body}
            </pre>
          </Part>
        )}

        <Part title="Vista previa en diagrama">
          <div className="rounded-lg border border-zinc-200 p-3 dark:border-zinc-800">
            <div className="flex items-center gap-2">
              <MethodBadge method={endpoint.method} />
              <span className="break-all font-mono text-xs">{url}</span>
            </div>
            <p className="mt-2 text-xs text-zinc-500 dark:text-zinc-400">
              → Nodo URL con la URL completa
            </p>
            <p className="text-xs text-zinc-500 dark:text-zinc-400">
              {"→ Nodo Method con método " + endpoint.method}
            </p>
            <div aria-hidden="true" className="mt-3 flex items-center gap-2 text-[11px]">
              <span className="rounded border border-zinc-300 px-2 py-1 font-semibold dark:border-zinc-700">
                URL
              </span>
              <span className="h-px w-6 bg-zinc-400" />
              <span className="text-zinc-400">→</span>
              <span className="inline-flex items-center gap-1.5 rounded border border-zinc-300 px-2 py-1 font-semibold dark:border-zinc-700">
                <span className={"h-2 w-2 rounded-full " + methodLook(endpoint.method).dot} />
                {endpoint.method}
              </span>
            </div>
          </div>
        </Part>

        <p className="text-xs text-zinc-500 dark:text-zinc-400">
          {isChosen
            ? "Este endpoint será incluido al llevar a diagrama"
            : "Hacé clic en el endpoint en la barra lateral para seleccionarlo"}
        </p>
      </div>

      <footer className="flex shrink-0 items-center justify-between border-t border-zinc-200 px-6 py-3 dark:border-zinc-800">
        <span className="text-xs text-zinc-600 dark:text-zinc-300">
          {count + plural(count, " endpoint") + plural(count, " seleccionado")}
        </span>
        <div className="flex gap-2">
          <button
            type="button"
            disabled={count === 0}
            onClick={onCreateMockApi}
            className="rounded-lg border border-zinc-300 px-3 py-1.5 text-xs font-semibold text-zinc-700 hover:bg-zinc-50 disabled:cursor-not-allowed disabled:opacity-50 dark:border-zinc-700 dark:text-zinc-200 dark:hover:bg-zinc-900"
          >
            Crear Mock API
          </button>
          <button
            type="button"
            disabled={count === 0}
            onClick={onImport}
            className={darkButton + " py-1.5"}
          >
            Llevar a diagrama
          </button>
        </div>
      </footer>
    </div>
  );
}

function Part({
  title,
  extra,
  children,
}: {
  title: string;
  extra?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section>
      <h3 className="mb-2 flex items-center gap-2 text-xs font-semibold text-zinc-500 dark:text-zinc-400">
        {title}
        {extra}
      </h3>
      {children}
    </section>
  );
}

function ParamList({
  title,
  rows,
}: {
  title: string;
  rows: { name: string; type: string; required: boolean }[];
}) {
  return (
    <Part title={title + " (" + rows.length + ")"}>
      <ul className="divide-y divide-zinc-100 rounded-md border border-zinc-200 dark:divide-zinc-800 dark:border-zinc-800">
        {rows.map((row, i) => (
          <li key={row.name + i} className="flex items-center gap-3 px-3 py-1.5 text-xs">
            <span className="font-mono font-medium">{row.name}</span>
            <span className="text-zinc-500 dark:text-zinc-400">{row.type}</span>
            {row.required && (
              <span className="ml-auto rounded bg-red-50 px-1.5 text-[10px] font-semibold text-red-600 dark:bg-red-900/20 dark:text-red-400">
                Requerido
              </span>
            )}
          </li>
        ))}
      </ul>
    </Part>
  );
}
