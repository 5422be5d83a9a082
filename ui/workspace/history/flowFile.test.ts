import type { FlowEdge, FlowNode } from "../records";
import {
  applyFlowFile,
  flowFileName,
  MAX_FLOW_DEPTH,
  nestsDeeperThan,
  readFlowFile,
  serializeFlow,
} from "./flowFile";

const url: FlowNode = {
  id: "u1",
  type: "url",
  position: { x: 10.5, y: -20 },
  data: { url: "https://api.example/users", title: "Usuarios", params: [], headers: [] },
  measured: { width: 220, height: 90 },
  selected: true,
};
const get: FlowNode = {
  id: "m1",
  type: "method",
  position: { x: 400, y: 0 },
  data: {
    method: "GET",
    headers: [{ key: "Accept", value: "*/*" }],
    body: "",
    response: { status: 200, statusText: "OK", headers: [], body: "[]", durationMs: 3 },
    responses: [{ status: 200, statusText: "OK", headers: [], body: "[]", durationMs: 3 }],
  },
};
const link: FlowEdge = { id: "e1", source: "u1", target: "m1", type: "animated" };
const canvas = { nodes: [url, get], edges: [link] };

const node = (over: object) => JSON.stringify({ nodes: [{ ...url, ...over }] });
const withData = (data: object) => node({ data: { ...url.data, ...data } });
const edges = (list: unknown[]) => JSON.stringify({ edges: list });
/** Extra data in a node, `depth` lists deep; the node itself sits three levels in. */
const nested = (depth: number) =>
  withData({ extra: "@" }).replace('"@"', "[".repeat(depth) + "]".repeat(depth));

it("writes every node and edge as they stand, indented by two blanks, under flow-<ms>.json", () => {
  expect(flowFileName(1718000000123)).toBe("flow-1718000000123.json");
  const text = serializeFlow(canvas);
  expect(text.startsWith('{\n  "nodes": [\n    {\n      "id": "u1"')).toBe(true);
  expect(readFlowFile(text)).toEqual({ kind: "load", nodes: [url, get], edges: [link] });
});

it.each([
  ["text that is not JSON", "nodes: []"],
  ["an empty file", ""],
  ["null", "null"],
  ["a list", "[]"],
  ["a number", "5"],
  ["nodes that are not a list", '{"nodes": {}}'],
  ["edges that are not a list", '{"nodes": [], "edges": "e1"}'],
  ["a node that is not an object", '{"nodes": [null]}'],
  ["a node without data", node({ data: undefined })],
  ["a node whose data is a list", node({ data: [] })],
  ["a node without a position", node({ position: undefined })],
  ["a position of text", node({ position: { x: "1", y: 2 } })],
  ["a position without y", node({ position: { x: 1 } })],
  [
    "a position beyond any number",
    '{"nodes": [{"id": "a", "data": {}, "position": {"x": 1e400, "y": 0}}]}',
  ],
  ["a node without an id", node({ id: undefined })],
  ["two nodes with one id", JSON.stringify({ nodes: [url, { ...get, id: "u1" }] })],
  ["a title that is an object", withData({ title: { text: "x" } })],
  ["query parameters as text", withData({ params: "a=1" })],
  ["a header without a value", withData({ headers: [{ key: "A" }] })],
  ["a method that is not text", withData({ method: 5 })],
  [
    "a stored answer without its body",
    withData({ response: { status: 200, statusText: "OK", headers: [] } }),
  ],
  ["a style of text", node({ style: "color: red" })],
  ["attributes for the page's elements", node({ domAttributes: { title: "x" } })],
  ["an edge that is not an object", edges([5])],
  ["an edge without a target", edges([{ id: "e", source: "a" }])],
  ["two edges with one id", edges([link, { ...link, target: "x" }])],
  ["an edge label that is an object", edges([{ ...link, label: { a: 1 } }])],
  ["data nested 200,000 deep", nested(200_000)],
  ["data nested one past the limit", nested(MAX_FLOW_DEPTH - 3)],
])("refuses %s", (_case, text) => {
  expect(readFlowFile(text)).toEqual({ kind: "refused" });
});

it.each([
  ["an empty object", "{}"],
  ["null lists", '{"nodes": null, "edges": null}'],
  ["other keys only", '{"flow": {"nodes": []}}'],
])("does nothing for %s", (_case, text) => {
  expect(readFlowFile(text)).toEqual({ kind: "nothing" });
});

it("counts nesting outside strings only, up to the limit", () => {
  expect(readFlowFile(nested(MAX_FLOW_DEPTH - 4)).kind).toBe("load");
  expect(nestsDeeperThan('{"a": "[[[[", "b\\"": ["{{"]}', 2)).toBe(false);
  expect(nestsDeeperThan('{"a": [[1]]}', 2)).toBe(true);
});

describe("a file that loads", () => {
  const current = { nodes: [get], edges: [link] };

  it("replaces only the lists it holds", () => {
    const onlyNodes = readFlowFile(JSON.stringify({ nodes: [url], edges: null }));
    if (onlyNodes.kind !== "load") throw new Error(onlyNodes.kind);
    expect(applyFlowFile(current, onlyNodes)).toEqual({ nodes: [url], edges: [link] });
    const onlyEdges = readFlowFile(edges([]));
    if (onlyEdges.kind !== "load") throw new Error(onlyEdges.kind);
    expect(applyFlowFile(current, onlyEdges)).toEqual({ nodes: [get], edges: [] });
  });

  it("keeps keys nobody reads, node types no kind has and markup in titles as they are", () => {
    const odd = {
      id: "<b>x</b>",
      type: "note",
      position: { x: 0, y: 0 },
      data: { title: "<img src=x onerror=alert(1)>", extra: { deep: [1] }, title2: null },
      custom: true,
    };
    const read = readFlowFile(JSON.stringify({ nodes: [odd] }));
    expect(read).toEqual({ kind: "load", nodes: [odd] });
  });
});
