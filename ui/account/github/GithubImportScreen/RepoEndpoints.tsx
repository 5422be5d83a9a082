// The endpoints under an expanded repository: a click chooses or unchooses
// one, and shows its details; the chosen carry a check.
import type { DiscoveredEndpoint } from "../../discoveredEndpoint";
import type { ImportAction, ImportState } from "../importState";
import { CheckIcon, MethodBadge } from "../look";
import { endpointKey } from "../types";

export function RepoEndpoints({
  endpoints,
  state,
  dispatch,
  emptyText,
}: {
  endpoints: DiscoveredEndpoint[];
  state: ImportState;
  dispatch(action: ImportAction): void;
  /** What the list says when it holds none. */
  emptyText: string;
}) {
  return (
    <ul className="ml-6 mr-1.5 mt-0.5 space-y-px">
      {endpoints.length === 0 ? (
        <li className="px-2 py-1.5 text-[11px] text-zinc-400">{emptyText}</li>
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
  );
}
