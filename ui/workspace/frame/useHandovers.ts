// What the screens and panels plugged into the frame hand back: flows,
// endpoints and mock APIs become nodes, edges and stored mock APIs here.
import { useMemo } from "react";
import type { DiscoveredEndpoint } from "../../account/discoveredEndpoint";
import type { MockApi } from "../../mock/mockApis";
import { addMockApisFirst } from "../../mock/mockApiStore";
import type { GroupHistoryEntry } from "../history/groupHistory";
import type { ProposedEdge, ProposedNode } from "../records";
import { useUndoStore } from "../undo/undoStore";
import {
  appendHistoryEntry,
  appendImportedEndpoints,
  appendMockTest,
  appendProposedFlow,
  mockApisFromEndpoints,
} from "./operations";
import { workspaceServices as services } from "./services";
import type { CanvasEdits } from "./useCanvasEdits";
import type { Panels } from "./usePanels";

export type Handovers = ReturnType<typeof useHandovers>;

export function useHandovers(
  canvas: Pick<CanvasEdits, "current" | "snapshot" | "setCanvas">,
  panels: Pick<Panels, "setShowMockApi" | "setShowGithubSection" | "setShowHistory">,
) {
  const { current, snapshot, setCanvas } = canvas;
  const { setShowMockApi, setShowGithubSection, setShowHistory } = panels;
  return useMemo(
    () => ({
      onApplyFlow(nodes: ProposedNode[], edges: ProposedEdge[]) {
        snapshot();
        setCanvas(appendProposedFlow(current(), nodes, edges));
      },
      onTestInCanvas(api: MockApi) {
        const before = current();
        setCanvas(appendMockTest(before, api));
        useUndoStore.getState().takeSnapshot(before.nodes, before.edges);
        setShowMockApi(false);
      },
      onImport(endpoints: DiscoveredEndpoint[]) {
        snapshot();
        setCanvas(appendImportedEndpoints(current(), endpoints));
        setShowGithubSection(false);
      },
      onCreateMockApi(endpoints: DiscoveredEndpoint[]) {
        const created = mockApisFromEndpoints(endpoints, {
          uuid: services.generateUuid,
          port: services.randomPort,
        });
        if (!addMockApisFirst(created)) return;
        setShowGithubSection(false);
        setShowMockApi(true);
      },
      onRetomarHistory(entry: GroupHistoryEntry) {
        setCanvas(appendHistoryEntry(current(), entry));
        setShowHistory(false);
      },
    }),
    [current, snapshot, setCanvas, setShowMockApi, setShowGithubSection, setShowHistory],
  );
}
