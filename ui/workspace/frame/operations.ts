// Every change the workspace makes to the canvas, as pure functions over the
// node and edge lists. The component only takes the undo snapshot, calls one
// of these and stores the result.
import type { NodeChange, XYPosition } from "@xyflow/react";
import { endpointUrl, type DiscoveredEndpoint } from "../../account/discoveredEndpoint";
import { localAddress } from "../../shell/paths";
import { createNode, createPaletteNode } from "../nodes/registry";
import {
  isLocked,
  isMethodNode,
  isUrlNode,
  mockTestIds,
  githubImportIds,
  paletteNodeId,
  proposalNodeId,
  uniqueId,
  type FlowEdge,
  type FlowNode,
  type HeaderPair,
  type NodeDataPatch,
  type ProposedEdge,
  type ProposedNode,
} from "../records";
import { isCanvasEdge, isCanvasNode } from "../records/shape";
import { placeClear } from "./placement";
import type { MockApiToTest } from "./slots";

export type Canvas = { nodes: FlowNode[]; edges: FlowEdge[] };

/**
 * Where a clicked palette item lands: near the window centre, in canvas
 * coordinates as they are, whatever the current pan and zoom.
 */
export function clickPosition(
  width: number,
  height: number,
  random: () => number = Math.random,
): XYPosition {
  return { x: width / 2 - 85 + random() * 70, y: height / 2 - 25 + random() * 50 };
}

/** Appends a palette node; two additions in one millisecond still get distinct ids. */
export function addPaletteNode(
  nodes: FlowNode[],
  type: string,
  position: XYPosition,
  now: number = Date.now(),
): FlowNode[] {
  const id = uniqueId(paletteNodeId(now), new Set(nodes.map((n) => n.id)));
  const node = createPaletteNode(type, position, id);
  return node ? [...nodes, node] : nodes;
}

/** A deep copy 40 pixels right and down, without its edges. */
export function duplicateNode(
  nodes: FlowNode[],
  node: FlowNode,
  now: number = Date.now(),
): FlowNode[] {
  const copy = JSON.parse(JSON.stringify(node)) as FlowNode;
  copy.id = uniqueId(paletteNodeId(now), new Set(nodes.map((n) => n.id)));
  copy.position = { x: node.position.x + 40, y: node.position.y + 40 };
  copy.selected = false;
  return [...nodes, copy];
}

/** The node's id and, with its group, the direct targets of the edges that leave it. */
export function idsToDelete(node: FlowNode, edges: FlowEdge[], withGroup: boolean): Set<string> {
  const ids = new Set([node.id]);
  if (withGroup) for (const e of edges) if (e.source === node.id) ids.add(e.target);
  return ids;
}

export function removeNodes(canvas: Canvas, ids: Set<string>): Canvas {
  return {
    nodes: canvas.nodes.filter((n) => !ids.has(n.id)),
    edges: canvas.edges.filter((e) => !ids.has(e.source) && !ids.has(e.target)),
  };
}

export type DeleteDecision =
  | { kind: "ignore" }
  | { kind: "ask"; node: FlowNode; methods: FlowNode[] }
  | { kind: "delete"; node: FlowNode };

/**
 * What deleting a node means, judged on the current list: nothing for a node
 * that is gone or locked, a question for a titled group head with request
 * nodes behind it, else a plain deletion.
 */
export function decideDelete(node: FlowNode, nodes: FlowNode[], edges: FlowEdge[]): DeleteDecision {
  const current = nodes.find((n) => n.id === node.id);
  if (!current || isLocked(current)) return { kind: "ignore" };
  if (isUrlNode(current) && current.data.title) {
    const byId = new Map(nodes.map((n) => [n.id, n]));
    const methods = edges
      .filter((e) => e.source === current.id)
      .map((e) => byId.get(e.target))
      .filter((n): n is FlowNode => isMethodNode(n));
    if (methods.length > 0) return { kind: "ask", node: current, methods };
  }
  return { kind: "delete", node: current };
}

/** Drops the moves, resizes and removals that the canvas asks for locked nodes. */
export function filterNodeChanges(
  changes: NodeChange<FlowNode>[],
  nodes: FlowNode[],
): NodeChange<FlowNode>[] {
  const locked = new Set(nodes.filter(isLocked).map((n) => n.id));
  return changes.filter(
    (c) =>
      !(
        (c.type === "position" || c.type === "dimensions" || c.type === "remove") &&
        locked.has(c.id)
      ),
  );
}

/** Merges fields into one node's data; a field given as undefined is removed. */
export function mergeNodeData(
  nodes: FlowNode[],
  nodeId: string,
  fields: NodeDataPatch,
): FlowNode[] {
  return nodes.map((n) =>
    n.id === nodeId ? ({ ...n, data: mergeData(n.data, fields) } as FlowNode) : n,
  );
}

export function mergeData<T extends object>(data: T, fields: NodeDataPatch): T {
  const merged: Record<string, unknown> = { ...data, ...fields };
  for (const key of Object.keys(fields)) {
    if ((fields as Record<string, unknown>)[key] === undefined) delete merged[key];
  }
  return merged as T;
}

/**
 * Appends a proposed flow with ids unique on the canvas, moved clear of the
 * canvas's nodes. Inside the proposal a node is known by its id, or by
 * "node-" + its index when it has none.
 */
export function appendProposedFlow(
  canvas: Canvas,
  proposedNodes: ProposedNode[],
  proposedEdges: ProposedEdge[],
): Canvas {
  const nodeIds = new Set(canvas.nodes.map((n) => n.id));
  const edgeIds = new Set(canvas.edges.map((e) => e.id));
  const renamed = new Map<string, string>();
  const nodes = proposedNodes.map((p, i) => {
    const local = typeof p.id === "string" && p.id !== "" ? p.id : proposalNodeId(i);
    const id = uniqueId(local, nodeIds);
    if (!renamed.has(local)) renamed.set(local, id);
    return {
      ...p,
      id,
      position: p.position ?? { x: 0, y: 0 },
      data: p.data ?? {},
      selected: false,
    } as FlowNode;
  });
  const edges = proposedEdges.map((p, i) => {
    const source = String(p.source ?? "");
    const target = String(p.target ?? "");
    return {
      ...p,
      id: uniqueId(typeof p.id === "string" && p.id !== "" ? p.id : "edge-" + i, edgeIds),
      source: renamed.get(source) ?? source,
      target: renamed.get(target) ?? target,
    } as FlowEdge;
  });
  return {
    nodes: [...canvas.nodes, ...placeClear(canvas.nodes, nodes)],
    edges: [...canvas.edges, ...edges],
  };
}

/** Where "Probar" puts a test's URL node, its request node to the right; lower when taken. */
export const mockTestPlace = { x: 100, y: 100, requestX: 400 };

/** The mock manager's "Probar": a titled URL node for the API joined to a request node. */
export function appendMockTest(
  canvas: Canvas,
  api: MockApiToTest,
  now: number = Date.now(),
): Canvas {
  const ids = mockTestIds(now);
  const urlId = uniqueId(ids.urlId, new Set(canvas.nodes.map((n) => n.id)));
  const methodId = uniqueId(ids.methodId, new Set([...canvas.nodes.map((n) => n.id), urlId]));
  const edgeId = uniqueId(ids.edgeId, new Set(canvas.edges.map((e) => e.id)));
  const urlNode = createNode(
    "url",
    urlId,
    { x: mockTestPlace.x, y: mockTestPlace.y },
    {
      url: localAddress(api),
      title: api.name,
    },
  );
  const methodNode = createNode(
    "method",
    methodId,
    { x: mockTestPlace.requestX, y: mockTestPlace.y },
    {
      method: api.methods?.[0] ?? "GET",
      authValue: "",
    },
  );
  const edge: FlowEdge = { id: edgeId, source: urlId, target: methodId, animated: true };
  return {
    nodes: [...canvas.nodes, ...placeClear(canvas.nodes, [urlNode, methodNode])],
    edges: [...canvas.edges, edge],
  };
}

/**
 * Where imported pairs go: one pair per row, the URL node (fixed width) on
 * the left and its request node to its right, where nothing else stands, so
 * however wide a request node grows it covers no other node. The rows go as
 * one block where no node of the canvas is in the way.
 */
export const importLayout = { urlX: 0, requestX: 340, rowHeight: 200 };

/** GitHub import's "Llevar a diagrama": one URL node and one request node per endpoint. */
export function appendImportedEndpoints(canvas: Canvas, endpoints: DiscoveredEndpoint[]): Canvas {
  const nodeIds = new Set(canvas.nodes.map((n) => n.id));
  const edgeIds = new Set(canvas.edges.map((e) => e.id));
  const nodes: FlowNode[] = [];
  const edges: FlowEdge[] = [];
  endpoints.forEach((ep, i) => {
    const ids = githubImportIds(i);
    const urlId = uniqueId(ids.urlId, nodeIds);
    const methodId = uniqueId(ids.methodId, nodeIds);
    const y = importLayout.rowHeight * i;
    const headers: HeaderPair[] = (ep.headers ?? []).map((h) => ({ key: h.name, value: h.value }));
    nodes.push(
      createNode(
        "url",
        urlId,
        { x: importLayout.urlX, y },
        {
          url: endpointUrl(ep),
          title: ep.summary || ep.path,
          params: (ep.params ?? [])
            .filter((p) => p.in === "query")
            .map((p) => ({ key: p.name, value: "" })),
          headers,
        },
      ),
      createNode(
        "method",
        methodId,
        { x: importLayout.requestX, y },
        {
          method: ep.method,
          headers: headers.map((h) => ({ ...h })),
          body: ep.body ?? "",
          bodyType: ep.contentType === "application/json" ? "json" : "text",
          auth: "none",
          authValue: "",
        },
      ),
    );
    edges.push({
      id: uniqueId(ids.edgeId, edgeIds),
      source: urlId,
      target: methodId,
      animated: true,
    });
  });
  return {
    nodes: [...canvas.nodes, ...placeClear(canvas.nodes, nodes)],
    edges: [...canvas.edges, ...edges],
  };
}

/**
 * Narrows a deletion that the canvas library started with its own delete key:
 * the workspace's selected node goes through the workspace's own delete (which
 * asks about its group), locked nodes stay, and edges stay that were only
 * caught because they touch a node that stays.
 */
export function narrowCanvasDeletion(
  request: Canvas,
  current: FlowNode[],
  selectedNodeId: string | null,
): Canvas {
  const locked = new Set(current.filter(isLocked).map((n) => n.id));
  const nodes = request.nodes.filter((n) => n.id !== selectedNodeId && !locked.has(n.id));
  const kept = new Set(request.nodes.filter((n) => !nodes.includes(n)).map((n) => n.id));
  const edges = request.edges.filter(
    (e) => e.selected === true || (!kept.has(e.source) && !kept.has(e.target)),
  );
  return { nodes, edges };
}

/**
 * A history entry brought back onto the canvas with its stored ids. Nodes and
 * edges whose ids the canvas already holds are left where they are, so ids
 * stay unique and the restored edges still meet their nodes; the nodes that
 * come back go where no node of the canvas is in the way. An entry without
 * lists, or with a node or edge the canvas could not hold (a damaged copy),
 * adds nothing.
 */
export function appendHistoryEntry(
  canvas: Canvas,
  entry: { nodes?: unknown; edges?: unknown },
): Canvas {
  if (
    !Array.isArray(entry.nodes) ||
    !Array.isArray(entry.edges) ||
    !entry.nodes.every(isCanvasNode) ||
    !entry.edges.every(isCanvasEdge)
  ) {
    return canvas;
  }
  const nodeIds = new Set(canvas.nodes.map((n) => n.id));
  const edgeIds = new Set(canvas.edges.map((e) => e.id));
  const nodes = (entry.nodes as FlowNode[])
    .filter((n) => !nodeIds.has(n.id) && !!nodeIds.add(n.id))
    .map((n) => ({ ...n, selected: false }));
  const edges = (entry.edges as FlowEdge[]).filter(
    (e) => !edgeIds.has(e.id) && !!edgeIds.add(e.id),
  );
  return {
    nodes: [...canvas.nodes, ...placeClear(canvas.nodes, nodes)],
    edges: [...canvas.edges, ...edges],
  };
}
