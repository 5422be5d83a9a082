// Arranges a canvas into a URL column and a request column beside it.
import type { FlowEdge, FlowNode } from "../records";

/**
 * URL nodes in a column at x 80, request nodes at x 430 beside the URL node of
 * their first incoming edge, spread over three rows by their place among all
 * request nodes. Other nodes keep their place.
 */
export function autoLayout(nodes: FlowNode[], edges: FlowEdge[]): FlowNode[] {
  const urls = nodes.filter((n) => n.type === "url");
  const methods = nodes.filter((n) => n.type === "method");
  const f = Math.max(1, Math.ceil(methods.length / Math.max(1, urls.length)));
  const urlIndex = new Map(urls.map((n, k) => [n.id, k]));
  const methodIndex = new Map(methods.map((n, j) => [n.id, j]));
  return nodes.map((n) => {
    const k = urlIndex.get(n.id);
    if (k !== undefined) return { ...n, position: { x: 80, y: 60 + k * 120 * f } };
    const j = methodIndex.get(n.id);
    if (j === undefined) return n;
    const first = edges.find((e) => e.target === n.id);
    const g = (first && urlIndex.get(first.source)) ?? 0;
    return { ...n, position: { x: 430, y: 60 + g * 120 * f + ((j * 120) % 360) } };
  });
}
