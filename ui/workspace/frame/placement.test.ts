import type { DiscoveredEndpoint } from "../../account/discoveredEndpoint";
import type { FlowNode } from "../records";
import { requestNode, urlNode } from "../testing/factories";
import {
  appendHistoryEntry,
  appendImportedEndpoints,
  appendMockTest,
  appendProposedFlow,
  type Canvas,
} from "./operations";
import { placeClear } from "./placement";

const at = (node: FlowNode, x: number, y: number, size?: { width: number; height: number }) => ({
  ...node,
  position: { x, y },
  ...(size ? { measured: size } : {}),
});

// Drawn sizes: URL nodes 260 x 80, request nodes 180 x 80 until measured.
const url = (id: string, x: number, y: number) => at(urlNode(id), x, y);
const request = (id: string, x: number, y: number) => at(requestNode(id), x, y);

function box(n: FlowNode) {
  const w = n.measured?.width ?? (n.type === "url" ? 260 : 180);
  const h = n.measured?.height ?? 80;
  return { x: n.position.x, y: n.position.y, w, h };
}
function overlapping(nodes: FlowNode[], others: FlowNode[]): string[] {
  const found: string[] = [];
  for (const a of nodes.map((n) => ({ n, ...box(n) })))
    for (const b of others.map((n) => ({ n, ...box(n) })))
      if (a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
        found.push(a.n.id + " on " + b.n.id);
  return found;
}

// A scatter that leaves no room near the top: 300 nodes over 3000 x 2000.
const scatter = Array.from({ length: 300 }, (_, i) =>
  (i % 2 ? request : url)("s" + i, (i * 7919) % 3000, (i * 104729) % 2000),
);

const layouts: [string, FlowNode[], number | null][] = [
  ["an empty canvas", [], 100],
  ["the pair of an earlier test", [url("u", 100, 100), request("m", 400, 100)], 220],
  ["a column down the left", [0, 1, 2, 3, 4].map((i) => url("c" + i, 100, i * 100)), 520],
  ["one wide node across", [at(requestNode("wide"), -500, 90, { width: 3000, height: 400 })], 530],
  ["a node beside, out of the way", [url("far", 1200, 100)], 100],
  ["room between two nodes", [url("top", 100, -300), url("low", 100, 400)], 100],
  ["a gap too narrow between two nodes", [url("a", 100, 0), url("b", 100, 220)], 340],
  ["a dense scatter", scatter, null],
];

describe("nodes the app adds land where no node is", () => {
  it.each(layouts)("on %s", (_, existing, y) => {
    const pair = [url("new-u", 100, 100), request("new-m", 400, 100)];
    const placed = placeClear(existing, pair);
    expect(overlapping(placed, existing)).toEqual([]);
    // Moved as one block, straight down.
    expect(placed.map((n) => n.position.x)).toEqual([100, 400]);
    expect(placed[1].position.y - placed[0].position.y).toBe(0);
    if (y !== null) expect(placed[0].position.y).toBe(y);
  });

  const canvas: Canvas = { nodes: [url("u", 100, 100), request("m", 400, 100)], edges: [] };
  const endpoint: DiscoveredEndpoint = { method: "GET", path: "/a", summary: "" };

  it.each([
    [
      "a second 'Probar'",
      () => appendMockTest(canvas, { name: "B", methods: ["GET"], path: "b", port: 1 }),
    ],
    ["'Llevar a diagrama'", () => appendImportedEndpoints(canvas, [endpoint, endpoint, endpoint])],
    [
      "the assistant's flow",
      () =>
        appendProposedFlow(
          canvas,
          [
            { type: "url", position: { x: 80, y: 60 }, data: {} },
            { type: "method", position: { x: 430, y: 60 }, data: { method: "GET" } },
          ],
          [],
        ),
    ],
    [
      "a group brought back from the history",
      () =>
        appendHistoryEntry(canvas, {
          nodes: [url("g", 120, 110), request("r", 420, 110)],
          edges: [],
        }),
    ],
  ])("%s", (_, add) => {
    const out = add();
    const added = out.nodes.slice(canvas.nodes.length);
    expect(added.length).toBeGreaterThan(0);
    expect(overlapping(added, canvas.nodes)).toEqual([]);
  });
});
