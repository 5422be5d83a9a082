// Canvas records for page tests, so each test states only what it is about.
import type { FlowEdge, FlowNode, MethodNodeData, ResponseOutput, UrlNodeData } from "../records";

/** A URL node at the origin; its address is empty unless `data` gives one. */
export function urlNode(id: string, data: UrlNodeData = {}): FlowNode {
  return { id, type: "url", position: { x: 0, y: 0 }, data: { url: "", ...data } };
}

/** A request node at the origin; a GET unless `data` says otherwise. */
export function requestNode(id: string, data: MethodNodeData = { method: "GET" }): FlowNode {
  return { id, type: "method", position: { x: 0, y: 0 }, data };
}

/** An edge drawn on the canvas, known as "source->target". */
export function edge(source: string, target: string): FlowEdge {
  return { id: source + "->" + target, source, target, type: "animated" };
}

/** A successful result of `make_request`, changed by `over`. */
export function response(over: Partial<ResponseOutput> = {}): ResponseOutput {
  return { status: 200, statusText: "OK", headers: [], body: "", durationMs: 5, ...over };
}
