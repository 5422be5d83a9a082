// The right side of the screen: the details of the endpoint last clicked (or
// a hint to click one), and at its foot the count of the chosen with the
// buttons that hand them over.
import { endpointUrl } from "../../discoveredEndpoint";
import { chosenEndpoints, type ImportState } from "../importState";
import { darkButton } from "../look";
import { endpointKey, type GithubRepoEntry } from "../types";
import { EndpointDetail } from "./EndpointDetail";

const plural = (count: number, word: string) => word + (count === 1 ? "" : "s");

export function EndpointPanel({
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
  const chosen = chosenEndpoints(state);
  const count = chosen.length;
  const isChosen = chosen.some((e) => endpointKey(e) === endpointKey(endpoint));
  return (
    <div className="flex min-w-0 flex-1 flex-col">
      <EndpointDetail endpoint={endpoint} url={url} isChosen={isChosen} />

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
