// What the screens and panels plugged into the frame hand back: flows,
// endpoints and mock APIs become nodes and edges here; endpoints to mock go on
// to the place that stores mock APIs.
import { useMemo } from "react";
import type { DiscoveredEndpoint } from "../../account/discoveredEndpoint";
import type { GroupHistoryEntry } from "../history/groupHistory";
import type { ProposedEdge, ProposedNode } from "../records";
import type { FlowNode } from "../records";
import { useUndoStore } from "../undo/undoStore";
import {
  appendHistoryEntry,
  appendImportedEndpoints,
  appendMockTest,
  appendProposedFlow,
} from "./operations";
import { useWorkspaceSlots, type MockApiToTest } from "./slots";
import type { CanvasEdits } from "./useCanvasEdits";
import type { Panels } from "./usePanels";

export type Handovers = ReturnType<typeof useHandovers>;

export function useHandovers(
  canvas: Pick<CanvasEdits, "current" | "snapshot" | "setCanvas">,
  panels: Pick<Panels, "setShowMockApi" | "setShowGithubSection" | "setShowHistory">,
  /** Moves the view to these nodes. */
  bringIntoView: (nodes: FlowNode[]) => void,
) {
  const { current, snapshot, setCanvas } = canvas;
  const { setShowMockApi, setShowGithubSection, setShowHistory } = panels;
  const { createMockApis } = useWorkspaceSlots();
  return useMemo(
    () => ({
      onApplyFlow(nodes: ProposedNode[], edges: ProposedEdge[]) {
        snapshot();
        const before = new Set(current().nodes.map((n) => n.id));
        const after = appendProposedFlow(current(), nodes, edges);
        setCanvas(after);
        bringIntoView(after.nodes.filter((n) => !before.has(n.id)));
      },
      onTestInCanvas(api: MockApiToTest) {
        const before = current();
        const after = appendMockTest(before, api);
        setCanvas(after);
        useUndoStore.getState().takeSnapshot(before.nodes, before.edges);
        setShowMockApi(false);
        bringIntoView(after.nodes.slice(before.nodes.length));
      },
      onImport(endpoints: DiscoveredEndpoint[]) {
        snapshot();
        const before = current();
        const after = appendImportedEndpoints(before, endpoints);
        setCanvas(after);
        setShowGithubSection(false);
        bringIntoView(after.nodes.slice(before.nodes.length));
      },
      onCreateMockApi(endpoints: DiscoveredEndpoint[]) {
        if (!createMockApis(endpoints)) return;
        setShowGithubSection(false);
        setShowMockApi(true);
      },
      onRetomarHistory(entry: GroupHistoryEntry) {
        const after = appendHistoryEntry(current(), entry);
        setCanvas(after);
        setShowHistory(false);
        // The group, whether it came back now or was on the canvas already.
        const ids = new Set(
          Array.isArray(entry.nodes) ? entry.nodes.map((n: { id?: unknown }) => n?.id) : [],
        );
        bringIntoView(after.nodes.filter((n) => ids.has(n.id)));
      },
    }),
    [
      current,
      snapshot,
      setCanvas,
      setShowMockApi,
      setShowGithubSection,
      setShowHistory,
      bringIntoView,
      createMockApis,
    ],
  );
}
