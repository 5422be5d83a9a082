// The canvas's node and edge lists and every change to them: the undo
// snapshot, the group-history writes and the run function follow from here.
// The changes themselves are the pure functions of ./operations.
import {
  addEdge,
  applyEdgeChanges,
  applyNodeChanges,
  useEdgesState,
  useNodesState,
  type Connection,
  type EdgeChange,
  type NodeChange,
  type XYPosition,
} from "@xyflow/react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useUserStore } from "../../account/userStore";
import { beforeLeaving } from "../../shell/leaving";
import {
  buildGroupHistoryEntry,
  isTitledUrlNode,
  recordGroupEntries,
} from "../history/groupHistory";
import { followPending, pendingEntries } from "../history/pendingEntries";
import { isUrlNode, type FlowEdge, type FlowNode, type NodeDataPatch } from "../records";
import { useExecutionStore } from "../run/executionStore";
import { useRunEngine } from "../run/useRunEngine";
import { useUndoStore, type CanvasSnapshot } from "../undo/undoStore";
import { autoLayout as layOut } from "./autoLayout";
import {
  addPaletteNode,
  clickPosition,
  decideDelete,
  duplicateNode as duplicated,
  filterNodeChanges,
  idsToDelete,
  mergeData,
  mergeNodeData,
  narrowCanvasDeletion,
  removeNodes as removed,
  type Canvas,
  type DeleteDecision,
} from "./operations";
import { forgetRecovered, recoveredWorkspace } from "./recovery";
import { workspaceServices as services } from "./services";
import { useStorageNotice } from "./StorageNotice";

export type CanvasEdits = ReturnType<typeof useCanvasEdits>;

export function useCanvasEdits() {
  // After a crash, the canvas the page showed; otherwise an empty one.
  const [recovered] = useState(recoveredWorkspace);
  const [nodes, setNodes] = useNodesState<FlowNode>(recovered?.nodes ?? []);
  const [edges, setEdges] = useEdgesState<FlowEdge>(recovered?.edges ?? []);
  const userId = useUserStore((s) => s.user?.$id);

  // Operations read the lists as they stand now, not as they were when the
  // operation was handed out.
  const nodesRef = useRef(nodes);
  const edgesRef = useRef(edges);
  nodesRef.current = nodes;
  edgesRef.current = edges;
  const userIdRef = useRef(userId);
  userIdRef.current = userId;

  const current = useCallback(
    (): Canvas => ({ nodes: nodesRef.current, edges: edgesRef.current }),
    [],
  );
  const snapshot = useCallback(
    () => useUndoStore.getState().takeSnapshot(nodesRef.current, edgesRef.current),
    [],
  );
  const setCanvas = useCallback(
    (canvas: Canvas) => {
      setNodes(canvas.nodes);
      setEdges(canvas.edges);
    },
    [setNodes, setEdges],
  );
  // An undo or redo: the nodes it brings back bring their shown results back.
  const applySnapshot = useCallback(
    (s: CanvasSnapshot) => {
      setCanvas({ nodes: s.nodes, edges: s.edges });
      useExecutionStore.getState().restoreFrom(s.nodes);
    },
    [setCanvas],
  );

  // History entries wait for a pause in the edits; leaving a field, leaving
  // the screen and closing the window write them at once.
  const [pending] = useState(() =>
    pendingEntries((entries) => {
      const failure = recordGroupEntries(entries, userIdRef.current, services.upsertCloudHistory);
      useStorageNotice.getState().report("history", failure);
    }),
  );
  useEffect(() => {
    const flush = () => pending.flush();
    const stopLeaving = beforeLeaving(flush);
    const stopFollowing = followPending(pending);
    document.addEventListener("focusout", flush);
    return () => {
      stopLeaving();
      stopFollowing();
      document.removeEventListener("focusout", flush);
      flush();
    };
  }, [pending]);

  const record = useCallback(
    (urlNode: FlowNode) =>
      pending.add(buildGroupHistoryEntry(urlNode, nodesRef.current, edgesRef.current)),
    [pending],
  );

  const setNodeData = useCallback(
    (nodeId: string, fields: NodeDataPatch) => {
      const node = nodesRef.current.find((n) => n.id === nodeId);
      // The edit goes in first: the history write that follows may fail.
      setNodes((ns) => mergeNodeData(ns, nodeId, fields));
      if (node && isUrlNode(node) && ("title" in fields || "url" in fields)) {
        const merged = { ...node, data: mergeData(node.data, fields) };
        if (isTitledUrlNode(merged)) record(merged);
      }
    },
    [record, setNodes],
  );

  // A canvas brought back after a crash: its nodes' results return, and its
  // groups' entries are written again, for edits the crash cut short.
  useEffect(() => {
    if (!recovered) return;
    forgetRecovered();
    useExecutionStore.getState().restoreFrom(recovered.nodes);
    for (const n of recovered.nodes) if (isTitledUrlNode(n)) record(n);
  }, [recovered, record]);

  // Every change of the edge count refreshes the entry of every titled group.
  const edgeCount = useRef(edges.length);
  useEffect(() => {
    if (edges.length === edgeCount.current) return;
    edgeCount.current = edges.length;
    for (const n of nodesRef.current) if (isTitledUrlNode(n)) record(n);
  }, [edges.length, record]);

  useRunEngine(nodes, edges, setNodeData);

  const addNodeToCanvas = useCallback(
    (type: string, position?: XYPosition) => {
      snapshot();
      const at = position ?? clickPosition(window.innerWidth, window.innerHeight);
      setNodes((ns) => addPaletteNode(ns, type, at));
    },
    [snapshot, setNodes],
  );

  const duplicateNode = useCallback(
    (node: FlowNode) => {
      snapshot();
      setNodes((ns) => duplicated(ns, node));
    },
    [snapshot, setNodes],
  );

  /** Removes a node (with its group's request nodes) and its edges; answers the ids removed. */
  const removeNodes = useCallback(
    (node: FlowNode, withGroup: boolean): Set<string> => {
      snapshot();
      const ids = idsToDelete(node, edgesRef.current, withGroup);
      setCanvas(removed(current(), ids));
      return ids;
    },
    [snapshot, setCanvas, current],
  );

  const judgeDelete = useCallback(
    (node: FlowNode): DeleteDecision => decideDelete(node, nodesRef.current, edgesRef.current),
    [],
  );

  const onConnect = useCallback(
    (connection: Connection) => {
      snapshot();
      setEdges((es) => addEdge({ ...connection, type: "animated" }, es));
    },
    [snapshot, setEdges],
  );

  const onNodesChange = useCallback(
    (changes: NodeChange<FlowNode>[]) =>
      setNodes((ns) => applyNodeChanges(filterNodeChanges(changes, ns), ns)),
    [setNodes],
  );
  const onEdgesChange = useCallback(
    (changes: EdgeChange<FlowEdge>[]) => setEdges((es) => applyEdgeChanges(changes, es)),
    [setEdges],
  );

  /** What the canvas library's own delete key may remove, given the side panel's node. */
  const narrowDeletion = useCallback(
    (request: Canvas, selectedId: string | null) =>
      narrowCanvasDeletion(request, nodesRef.current, selectedId),
    [],
  );

  const autoLayout = useCallback(() => {
    snapshot();
    setNodes(layOut(nodesRef.current, edgesRef.current));
  }, [snapshot, setNodes]);

  return {
    nodes,
    edges,
    recoveredViewport: recovered?.viewport,
    setNodes,
    setEdges,
    current,
    snapshot,
    setCanvas,
    applySnapshot,
    setNodeData,
    addNodeToCanvas,
    duplicateNode,
    removeNodes,
    judgeDelete,
    onConnect,
    onNodesChange,
    onEdgesChange,
    narrowDeletion,
    autoLayout,
  };
}
