import type { NodeChange } from "@xyflow/react";
import type { FlowNode } from "../records";
import { edge, requestNode, urlNode } from "../testing/factories";
import { autoLayout } from "./autoLayout";
import type { DiscoveredEndpoint } from "../../account/discoveredEndpoint";
import {
  addPaletteNode,
  appendHistoryEntry,
  appendImportedEndpoints,
  appendMockTest,
  appendProposedFlow,
  decideDelete,
  filterNodeChanges,
  idsToDelete,
  mergeNodeData,
  narrowCanvasDeletion,
  removeNodes,
} from "./operations";

describe("palette additions", () => {
  it.each([
    ["url", "url", { url: "", headers: [], params: [] }],
    [
      "patch",
      "method",
      {
        method: "PATCH",
        headers: [],
        body: "",
        bodyType: "json",
        auth: "None",
        repeatCount: 1,
      },
    ],
  ])("a %s item adds a %s node with fresh data", (type, nodeType, data) => {
    const [node] = addPaletteNode([], type, { x: 5, y: 6 }, 1000);
    expect(node).toEqual({ id: "node-1000", type: nodeType, position: { x: 5, y: 6 }, data });
  });

  it("ignores unknown types and keeps ids unique within one millisecond", () => {
    expect(addPaletteNode([], "head", { x: 0, y: 0 }, 1)).toEqual([]);
    let nodes = addPaletteNode([], "get", { x: 0, y: 0 }, 7);
    nodes = addPaletteNode(nodes, "get", { x: 0, y: 0 }, 7);
    expect(nodes.map((n) => n.id)).toEqual(["node-7", "node-7-2"]);
  });
});

describe("autoLayout", () => {
  it("places two groups and five request nodes as the worked example says", () => {
    const nodes = [
      urlNode("u0"),
      urlNode("u1"),
      requestNode("a"),
      requestNode("b"),
      requestNode("c"),
      requestNode("d"),
      requestNode("e"),
    ];
    const edges = [
      edge("u0", "a"),
      edge("u0", "b"),
      edge("u1", "c"),
      edge("u1", "d"),
      edge("u1", "e"),
    ];
    const pos = Object.fromEntries(autoLayout(nodes, edges).map((n) => [n.id, n.position]));
    expect(pos).toEqual({
      u0: { x: 80, y: 60 },
      u1: { x: 80, y: 420 },
      a: { x: 430, y: 60 },
      b: { x: 430, y: 180 },
      c: { x: 430, y: 660 },
      d: { x: 430, y: 420 },
      e: { x: 430, y: 540 },
    });
  });

  it("uses the first incoming edge, group 0 for a request source or none, and leaves other nodes", () => {
    const other = {
      id: "x",
      type: "note",
      position: { x: 9, y: 9 },
      data: {},
    } as unknown as FlowNode;
    const nodes = [urlNode("u0"), urlNode("u1"), requestNode("a"), requestNode("b"), other];
    const edges = [edge("u1", "a"), edge("u0", "a"), edge("a", "b")];
    const pos = Object.fromEntries(autoLayout(nodes, edges).map((n) => [n.id, n.position]));
    expect(pos.a).toEqual({ x: 430, y: 180 });
    expect(pos.b).toEqual({ x: 430, y: 180 });
    expect(pos.x).toEqual({ x: 9, y: 9 });
  });
});

describe("deleting", () => {
  const nodes = [
    urlNode("g", { title: "Usuarios" }),
    requestNode("a"),
    requestNode("b"),
    urlNode("plain"),
    urlNode("lonely", { title: "Solo" }),
    requestNode("c"),
  ];
  const edges = [edge("g", "a"), edge("g", "b"), edge("a", "c"), edge("plain", "c")];

  it.each([
    ["a titled head with request nodes asks", "g", "ask"],
    ["an untitled URL node goes at once", "plain", "delete"],
    ["a titled head with nothing behind goes at once", "lonely", "delete"],
    ["a request node goes at once", "a", "delete"],
  ])("%s", (_, id, kind) => {
    const decision = decideDelete(
      nodes.find((n) => n.id === id)!,
      nodes,
      edges,
    );
    expect(decision.kind).toBe(kind);
    if (decision.kind === "ask") expect(decision.methods.map((m) => m.id)).toEqual(["a", "b"]);
  });

  it("ignores a node that is gone or was locked after it was selected", () => {
    const selected = urlNode("plain");
    const locked = nodes.map((n) => (n.id === "plain" ? urlNode("plain", { locked: true }) : n));
    expect(decideDelete(selected, locked, edges).kind).toBe("ignore");
    expect(decideDelete(urlNode("gone"), nodes, edges).kind).toBe("ignore");
  });

  it("removes the group's direct targets with their edges, or the head alone", () => {
    const whole = removeNodes({ nodes, edges }, idsToDelete(nodes[0], edges, true));
    expect(whole.nodes.map((n) => n.id)).toEqual(["plain", "lonely", "c"]);
    expect(whole.edges).toEqual([edge("plain", "c")]);
    const head = removeNodes({ nodes, edges }, idsToDelete(nodes[0], edges, false));
    expect(head.nodes.map((n) => n.id)).toEqual(["a", "b", "plain", "lonely", "c"]);
    expect(head.edges.map((e) => e.id)).toEqual(["a->c", "plain->c"]);
  });
});

describe("locked nodes and the canvas library", () => {
  it("drops moves, resizes and removals of locked nodes only", () => {
    const nodes = [urlNode("l", { locked: true }), urlNode("free")];
    const changes: NodeChange<FlowNode>[] = [
      { type: "position", id: "l", position: { x: 1, y: 1 } },
      { type: "dimensions", id: "l", dimensions: { width: 1, height: 1 } },
      { type: "remove", id: "l" },
      { type: "select", id: "l", selected: true },
      { type: "position", id: "free", position: { x: 1, y: 1 } },
      { type: "remove", id: "free" },
    ];
    expect(
      filterNodeChanges(changes, nodes).map((c) => c.type + ":" + ("id" in c ? c.id : "")),
    ).toEqual(["select:l", "position:free", "remove:free"]);
  });

  it("keeps the selected node, locked nodes and their unselected edges out of a key deletion", () => {
    const current = [urlNode("sel"), urlNode("lock", { locked: true }), requestNode("m")];
    const request = {
      nodes: current,
      edges: [edge("sel", "m"), edge("lock", "m"), { ...edge("m", "m"), selected: true }],
    };
    const narrowed = narrowCanvasDeletion(request, current, "sel");
    expect(narrowed.nodes.map((n) => n.id)).toEqual(["m"]);
    expect(narrowed.edges.map((e) => e.id)).toEqual(["m->m"]);
  });
});

it("merges node data and removes fields given as undefined", () => {
  const nodes = [
    { ...requestNode("a"), data: { method: "GET", responses: [], body: "x" } } as FlowNode,
    requestNode("b"),
  ];
  const next = mergeNodeData(nodes, "a", { responses: undefined, body: "y" });
  expect(next[0].data).toEqual({ method: "GET", body: "y" });
  expect("responses" in next[0].data).toBe(false);
  expect(next[1]).toBe(nodes[1]);
});

describe("flows handed over by other screens", () => {
  const endpoint: DiscoveredEndpoint = {
    method: "POST",
    path: "/users",
    summary: "",
    params: [
      { name: "page", type: "integer", required: false, in: "query" },
      { name: "id", type: "string", required: true, in: "path" },
    ],
    headers: [{ name: "X-Key", value: "k" }],
    body: '{\n  "a": 1\n}',
    contentType: "application/json",
  };

  it("imports endpoints as URL/request pairs, unique however often the same one comes", () => {
    const once = appendImportedEndpoints({ nodes: [], edges: [] }, [endpoint]);
    const twice = appendImportedEndpoints(once, [endpoint]);
    expect(twice.nodes.map((n) => n.id)).toEqual([
      "gh-url-0",
      "gh-method-0",
      "gh-url-0-2",
      "gh-method-0-2",
    ]);
    expect(twice.edges.map((e) => [e.id, e.source, e.target])).toEqual([
      ["gh-edge-0", "gh-url-0", "gh-method-0"],
      ["gh-edge-0-2", "gh-url-0-2", "gh-method-0-2"],
    ]);
    expect(twice.nodes[0].data).toEqual({
      url: "https://api.example.com/users",
      title: "/users",
      params: [{ key: "page", value: "" }],
      headers: [{ key: "X-Key", value: "k" }],
    });
    expect(twice.nodes[1]).toMatchObject({
      data: { method: "POST", body: endpoint.body, bodyType: "json", auth: "none", repeatCount: 1 },
    });
    // The two pairs share no objects: editing one cannot reach the other.
    expect(twice.nodes[2].data).not.toBe(twice.nodes[0].data);
    expect((twice.nodes[1].data as { headers: unknown }).headers).not.toBe(
      (twice.nodes[0].data as { headers: unknown }).headers,
    );
  });

  it("lays the pairs out so that no two nodes overlap, however wide the request nodes grow", () => {
    const endpoints = ["/a", "/b", "/c"].map((path) => ({ method: "GET", path, summary: "" }));
    const first = appendImportedEndpoints({ nodes: [], edges: [] }, endpoints);
    // As drawn: URL nodes 260 wide; request nodes as wide as their content.
    const measured = first.nodes.map((n) => ({
      ...n,
      measured: { width: n.type === "url" ? 260 : 1200, height: 150 },
    }));
    const both = appendImportedEndpoints({ nodes: measured, edges: first.edges }, endpoints);
    const boxes = both.nodes.map((n) => ({
      x: n.position.x,
      y: n.position.y,
      w: n.type === "url" ? 260 : 1200,
      h: 150,
    }));
    for (const [i, a] of boxes.entries()) {
      for (const b of boxes.slice(i + 1)) {
        const apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
        expect(apart, JSON.stringify([a, b])).toBe(true);
      }
    }
  });

  it("gives a non-JSON endpoint a text body and keeps its base address and summary", () => {
    const { nodes } = appendImportedEndpoints({ nodes: [], edges: [] }, [
      { method: "get", path: "/p", summary: "Pedidos", baseUrl: "http://127.0.0.1:9" },
    ]);
    expect(nodes[0].data).toMatchObject({ url: "http://127.0.0.1:9/p", title: "Pedidos" });
    expect(nodes[1].data).toMatchObject({ method: "get", body: "", bodyType: "text" });
  });

  it("'Probar' adds a titled URL node for the API joined to its first method", () => {
    const taken = { nodes: [urlNode("mock-url-5")], edges: [] };
    const out = appendMockTest(
      taken,
      { name: "Usuarios", methods: ["POST", "GET"], path: "users", port: 31234 },
      5,
    );
    const [, u, m] = out.nodes;
    expect(u).toMatchObject({
      id: "mock-url-5-2",
      type: "url",
      data: { url: "http://localhost:31234/users", title: "Usuarios", params: [], headers: [] },
    });
    expect(m).toMatchObject({
      id: "mock-method-5",
      type: "method",
      data: { method: "POST", authValue: "" },
    });
    expect(out.edges).toEqual([
      { id: "mock-edge-5", source: "mock-url-5-2", target: "mock-method-5", animated: true },
    ]);
  });

  it("applies a proposal with fresh ids and rewires its edges", () => {
    const canvas = {
      nodes: [urlNode("node-0")],
      edges: [{ id: "edge-0-1", source: "node-0", target: "node-0" }],
    };
    const out = appendProposedFlow(
      canvas,
      [
        { type: "url", position: { x: 1, y: 1 }, data: {}, selected: true },
        { type: "method", data: {} },
      ],
      [{ id: "edge-0-1", source: "node-0", target: "node-1" }],
    );
    expect(out.nodes.map((n) => n.id)).toEqual(["node-0", "node-0-2", "node-1"]);
    expect(out.nodes[1].selected).toBe(false);
    // A node without a place starts at the origin, and the flow moves clear of node-0.
    expect(out.nodes[2].position).toEqual({ x: 0, y: 120 });
    expect(out.edges[1]).toEqual({ id: "edge-0-1-2", source: "node-0-2", target: "node-1" });
  });
});

describe("restoring a history entry", () => {
  it("adds the stored nodes and edges unselected, skipping ids the canvas holds", () => {
    const canvas = { nodes: [urlNode("g")], edges: [] };
    const stored = {
      nodes: [
        { ...urlNode("g"), selected: true },
        { ...requestNode("a"), selected: true },
      ],
      edges: [edge("g", "a")],
    };
    const out = appendHistoryEntry(canvas, stored);
    expect(out.nodes.map((n) => [n.id, n.selected])).toEqual([
      ["g", undefined],
      ["a", false],
    ]);
    expect(out.edges).toEqual([edge("g", "a")]);
    expect(appendHistoryEntry(out, stored)).toEqual(out);
  });

  it("adds nothing for a damaged entry", () => {
    const canvas = { nodes: [], edges: [] };
    expect(appendHistoryEntry(canvas, { nodes: "x", edges: [] })).toBe(canvas);
    const titleOfObject = { ...urlNode("g"), data: { title: { text: "x" } } };
    expect(appendHistoryEntry(canvas, { nodes: [titleOfObject], edges: [] })).toBe(canvas);
    expect(appendHistoryEntry(canvas, { nodes: [], edges: [{ id: "e" }] })).toBe(canvas);
  });
});
