// The requests that the code export turns into text: one per edge from a URL
// node to a request node, with the environment's variables filled in when the
// user asks for it.
import { nodeKinds, type ExportRequest } from "../nodes/registry";
import {
  DEFAULT_AUTH,
  DEFAULT_BODY_TYPE,
  DEFAULT_METHOD,
  isMethodNode,
  isUrlNode,
  type FlowEdge,
  type FlowNode,
  type HeaderPair,
} from "../records";
import { readFormPairs, serialiseForm } from "../run/formBody";
import { resolveTemplates } from "../run/templates";

export type { ExportRequest };

const UNTITLED = "Sin título";

/** The request two nodes make, with the defaults for what they leave empty or absent. */
function exportRequest(head: Partial<ExportRequest>, call: Partial<ExportRequest>): ExportRequest {
  return {
    title: head.title || UNTITLED,
    url: head.url ?? "",
    method: call.method || DEFAULT_METHOD,
    headers: [...(head.headers ?? []), ...(call.headers ?? [])],
    body: call.body ?? "",
    bodyType: call.bodyType || DEFAULT_BODY_TYPE,
    auth: call.auth || DEFAULT_AUTH,
    authValue: call.authValue ?? "",
    params: head.params ?? [],
  };
}

/** The URL node and the request node behind one exported request. */
export type ExportSource = { head: FlowNode; call: FlowNode };

/**
 * For each URL node in list order, each edge leaving it in edge order that
 * reaches a request node. A request node fed by two URL nodes is exported
 * twice; one that no URL node feeds directly is not exported.
 */
export function exportSources(nodes: FlowNode[], edges: FlowEdge[]): ExportSource[] {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const out: ExportSource[] = [];
  for (const head of nodes) {
    if (!isUrlNode(head)) continue;
    for (const edge of edges) {
      if (edge.source !== head.id) continue;
      const call = byId.get(edge.target);
      if (isMethodNode(call)) out.push({ head, call });
    }
  }
  return out;
}

/** The request one source makes. */
export function exportRequestOf({ head, call }: ExportSource): ExportRequest {
  const { url, method } = nodeKinds;
  // Stored flows may carry anything: fields of the wrong type count as absent.
  return exportRequest(
    url.exportPart(url.readData(head.data ?? {})),
    method.exportPart(method.readData(call.data ?? {})),
  );
}

export function collectExportRequests(nodes: FlowNode[], edges: FlowEdge[]): ExportRequest[] {
  return exportSources(nodes, edges).map(exportRequestOf);
}

/**
 * The request as the generators receive it: with `vars` (the active
 * environment, later pairs winning) every template naming a variable is
 * replaced, others stay as written; without, templates stay. A form body
 * becomes its serialisation either way.
 */
export function prepareExportRequest(
  request: ExportRequest,
  vars: HeaderPair[] | null,
): ExportRequest {
  const values = new Map((vars ?? []).map((v) => [v.key, v.value]));
  const expand = vars ? (s: string) => resolveTemplates(s, {}, null, values) : (s: string) => s;
  const expandPairs = (list: HeaderPair[]) =>
    list.map((p) => ({ key: expand(p.key), value: expand(p.value) }));
  const formPairs = request.bodyType === "form" ? readFormPairs(request.body) : null;
  return {
    ...request,
    title: expand(request.title),
    url: expand(request.url),
    headers: expandPairs(request.headers),
    body: formPairs ? serialiseForm(formPairs, expand) : expand(request.body),
    authValue: expand(request.authValue),
    params: expandPairs(request.params),
  };
}
