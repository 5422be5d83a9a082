// "Desde GitHub": repositories connected by address or from the linked
// account, their endpoints, and the hand-over of the chosen ones to the canvas
// or to new mock APIs. Its state is one hook; each part is a file beside this.
import type { ReactNode } from "react";
import { CloseButton } from "../../../shell/CloseButton";
import { countOf } from "../../../shell/words";
import type { GithubImportScreenProps } from "../../discoveredEndpoint";
import { ConnectDialog } from "../ConnectDialog";
import { chosenEndpoints } from "../importState";
import { closeLook } from "../look";
import { AddingView } from "./AddingView";
import { EmptyView } from "./EmptyView";
import { EndpointPanel } from "./EndpointPanel";
import { Header } from "./Header";
import { RepoSidebar } from "./RepoSidebar";
import { useGithubImport } from "./useGithubImport";

export function GithubImportScreen({
  onClose,
  onImport,
  onCreateMockApi,
}: GithubImportScreenProps) {
  const g = useGithubImport();
  const { state, dialog } = g;

  let view: ReactNode;
  if (g.adding) {
    view = (
      <>
        <Header title="Agregar repositorio" onBack={g.leaveAdding}>
          <CloseButton className={closeLook} size={14} onClose={g.leaveAdding} />
        </Header>
        <AddingView
          address={g.address}
          setAddress={g.setAddress}
          analysing={g.analysing}
          onAdd={() => void g.add()}
        />
      </>
    );
  } else if (state.repos.length === 0) {
    view = (
      <>
        <Header title="Desde GitHub" onBack={onClose} />
        <EmptyView onAdd={g.startAdding} onConnect={() => void dialog.open()} />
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
            dispatch={g.dispatch}
            onRescan={(repo) => void g.rescan(repo)}
            onConnect={() => void dialog.open()}
            onAdd={g.startAdding}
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
