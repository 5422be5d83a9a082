// Installs the run function over the canvas as it stands, so that a click
// always runs against the current nodes and edges, and removes it when the
// workspace goes away.
import { useEffect } from "react";
import type { FlowEdge, FlowNode } from "../records";
import { useExecutionStore } from "./executionStore";
import { runRequestNode, type RunContext } from "./runRequestNode";

export function useRunEngine(
  nodes: FlowNode[],
  edges: FlowEdge[],
  setNodeData: RunContext["setNodeData"],
): void {
  useEffect(() => {
    const { setExecuteFn } = useExecutionStore.getState();
    setExecuteFn((nodeId) => runRequestNode(nodeId, { nodes, edges, setNodeData }));
    return () => setExecuteFn(null);
  }, [nodes, edges, setNodeData]);
}
