// The run engine: one press of a request node's run button becomes one call
// of `make_request` per repeat, and the result is stored in the node, in the
// execution store and in the node's history.
import { invokeWithTimeout } from "../../shell/ipc";
import { useEnvironmentStore } from "../environments/environmentStore";
import {
  DEFAULT_AUTH,
  DEFAULT_BODY_TYPE,
  DEFAULT_METHOD,
  effectiveRepeatCount,
  isCommandError,
  isLocked,
  isMethodNode,
  isUrlNode,
  type FlowEdge,
  type FlowNode,
  type MethodNodeData,
  type NodeDataPatch,
  type RequestInput,
  type ResponseOutput,
  type UrlFlowNode,
} from "../records";
import { useExecutionStore } from "./executionStore";
import { readFormPairs, serialiseForm } from "./formBody";
import { resolveTemplates, type StoredResults } from "./templates";

export const MAKE_REQUEST_LIMIT_MS = 35_000;

/** The canvas as it stands at the click, and the workspace's merge of node data. */
export type RunContext = {
  nodes: FlowNode[];
  edges: FlowEdge[];
  /** Merges the fields into the node's data; a field given as undefined is removed. */
  setNodeData(nodeId: string, fields: NodeDataPatch): void;
  /** Whether the node is on the canvas now; a run of a node deleted meanwhile stores nothing. */
  isOnCanvas?(nodeId: string): boolean;
};

/**
 * The request node that feeds `nodeId`, searching its incoming edges in list
 * order and going up through URL nodes. A request node may feed itself.
 */
export function findPreviousMethodNode(
  nodeId: string,
  nodes: FlowNode[],
  edges: FlowEdge[],
): FlowNode | null {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const searched = new Set<string>();
  const search = (targetId: string): FlowNode | null => {
    searched.add(targetId);
    for (const edge of edges) {
      if (edge.target !== targetId) continue;
      const source = byId.get(edge.source);
      if (!source) continue;
      if (isMethodNode(source)) return source;
      if (isUrlNode(source) && !searched.has(source.id)) {
        const found = search(source.id);
        if (found) return found;
      }
    }
    return null;
  };
  return search(nodeId);
}

/** The URL node of a request: the source of the first incoming edge that starts at a URL node. */
export function findUrlNode(
  nodeId: string,
  nodes: FlowNode[],
  edges: FlowEdge[],
): UrlFlowNode | null {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  for (const edge of edges) {
    if (edge.target !== nodeId) continue;
    const source = byId.get(edge.source);
    if (isUrlNode(source)) return source;
  }
  return null;
}

/** Builds the expanded request of a request node; throws what the expansion throws. */
export function buildRequestInput(
  node: FlowNode & { data: MethodNodeData },
  nodes: FlowNode[],
  edges: FlowEdge[],
  results: StoredResults,
  vars: ReadonlyMap<string, string>,
): RequestInput {
  const data = node.data;
  const prevId = findPreviousMethodNode(node.id, nodes, edges)?.id ?? null;
  const expand = (text: string) => resolveTemplates(text, results, prevId, vars);
  const urlNode = findUrlNode(node.id, nodes, edges);

  let url = expand(urlNode?.data.url ?? "");
  if (url !== "" && !url.startsWith("http://") && !url.startsWith("https://")) {
    url = "http://" + url;
  }
  const query = (urlNode?.data.params ?? [])
    .filter((p) => p.key !== "")
    .map((p) => encodeURIComponent(expand(p.key)) + "=" + encodeURIComponent(expand(p.value)))
    .join("&");
  if (query !== "") url += (url.includes("?") ? "&" : "?") + query;

  const headers = (data.headers ?? []).map((h) => ({ key: expand(h.key), value: expand(h.value) }));

  const rawBody = data.body ?? "";
  const formPairs = data.bodyType === "form" ? readFormPairs(rawBody) : null;
  const body = formPairs ? serialiseForm(formPairs, expand) : expand(rawBody);

  return {
    url,
    method: data.method ?? DEFAULT_METHOD,
    headers,
    body,
    bodyType: data.bodyType ?? DEFAULT_BODY_TYPE,
    authType: data.auth ?? DEFAULT_AUTH,
    authValue: expand(data.authValue ?? ""),
  };
}

/** The record a failed run stores: the command's own message, else the error's text form. */
export function failureRecord(error: unknown): ResponseOutput {
  return {
    status: 0,
    statusText: "Error",
    headers: [],
    body: isCommandError(error) ? error.message : String(error),
    durationMs: 0,
  };
}

/** Runs a request node as often as its repeat count says, one call after the other. */
export async function runMethodNode(nodeId: string, canvas: RunContext): Promise<void> {
  const { nodes, edges, setNodeData } = canvas;
  const node = nodes.find((n) => n.id === nodeId);
  // The run button is disabled for locked nodes; this keeps the rule for any other caller.
  if (!node || isLocked(node)) return;
  const data = node.data as MethodNodeData;
  const runs = effectiveRepeatCount(data);
  const vars = new Map(
    useEnvironmentStore
      .getState()
      .getActiveVars()
      .map((v) => [v.key, v.value]),
  );

  const execution = useExecutionStore.getState();
  execution.setLoading(nodeId, true);
  try {
    // One snapshot of the stored results for the whole run.
    const results = useExecutionStore.getState().responses;
    const input = buildRequestInput(
      node as FlowNode & { data: MethodNodeData },
      nodes,
      edges,
      results,
      vars,
    );
    const answers: ResponseOutput[] = [];
    for (let i = 0; i < runs; i++) {
      answers.push(
        await invokeWithTimeout<ResponseOutput>("make_request", { input }, MAKE_REQUEST_LIMIT_MS),
      );
    }
    const last = answers[answers.length - 1];
    if (canvas.isOnCanvas?.(nodeId) === false) return;
    setNodeData(nodeId, { response: last, responses: answers });
    execution.setResponse(nodeId, last);
    execution.pushToHistory(nodeId, last);
  } catch (error) {
    if (canvas.isOnCanvas?.(nodeId) === false) return;
    const failure = failureRecord(error);
    setNodeData(nodeId, { response: failure, responses: undefined });
    execution.setResponse(nodeId, failure);
    execution.pushToHistory(nodeId, failure);
  } finally {
    execution.setLoading(nodeId, false);
  }
}
