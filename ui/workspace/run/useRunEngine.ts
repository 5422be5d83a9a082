// Installs the run function over the canvas as it stands, so that a click
// always runs against the current nodes and edges, and removes it when the
// workspace goes away. Run state of nodes that left the canvas is dropped.
import { useEffect, useRef } from "react";
import type { FlowEdge, FlowNode } from "../records";
import { useExecutionStore } from "./executionStore";
import { runMethodNode, type RunContext } from "./runMethodNode";

export function useRunEngine(
  nodes: FlowNode[],
  edges: FlowEdge[],
  setNodeData: RunContext["setNodeData"],
): void {
  const live = useRef(nodes);
  live.current = nodes;

  useEffect(() => {
    const { setExecuteFn } = useExecutionStore.getState();
    const isOnCanvas = (id: string) => live.current.some((n) => n.id === id);
    setExecuteFn((nodeId) => runMethodNode(nodeId, { nodes, edges, setNodeData, isOnCanvas }));
    return () => setExecuteFn(null);
  }, [nodes, edges, setNodeData]);

  useEffect(() => {
    useExecutionStore.getState().keepOnly(new Set(nodes.map((n) => n.id)));
  }, [nodes]);
}
