import type { FlowEdge, FlowNode } from "../records";
import { filterGroups, groupsOf, nodeCentre } from "./groupSearch";

const head = (id: string, title?: string): FlowNode => ({
  id,
  type: "url",
  position: { x: 0, y: 0 },
  data: { url: "", title },
});
const req = (id: string, method?: string): FlowNode => ({
  id,
  type: "method",
  position: { x: 0, y: 0 },
  data: { method },
});
const edge = (source: string, target: string): FlowEdge => ({
  id: source + ">" + target,
  source,
  target,
});

const nodes = [
  head("g1", "Usuarios"),
  req("a", "POST"),
  head("g2", "Pedidos"),
  head("untitled"),
  req("b"),
  head("g3", "Crear usuario"),
  head("g4", "USUARIOS admin"),
];
const edges = [
  edge("g1", "b"),
  edge("g1", "gone"),
  edge("g1", "a"),
  edge("g2", "g3"),
  edge("a", "b"),
];

it("lists titled groups in node order with their request nodes in edge order", () => {
  const groups = groupsOf(nodes, edges);
  expect(groups.map((g) => [g.head.id, g.requests.map((r) => r.id)])).toEqual([
    ["g1", ["b", "a"]],
    ["g2", []],
    ["g3", []],
    ["g4", []],
  ]);
});

it.each([
  ["usu", ["Usuarios", "Crear usuario", "USUARIOS admin"]],
  ["USU", ["Usuarios", "Crear usuario", "USUARIOS admin"]],
  ["", ["Usuarios", "Pedidos", "Crear usuario", "USUARIOS admin"]],
  ["pedidos", ["Pedidos"]],
  ["r u", ["Crear usuario"]],
  ["nada", []],
])("the filter %j keeps %j", (filter, titles) => {
  expect(filterGroups(groupsOf(nodes, edges), filter).map((g) => g.title)).toEqual(titles);
});

it.each([
  [
    { ...head("m"), position: { x: 100, y: 50 }, measured: { width: 300, height: 60 } },
    { x: 250, y: 80 },
  ],
  [
    { ...head("n"), position: { x: 100, y: 50 } },
    { x: 200, y: 100 },
  ],
])("centres on the middle of the node, 200 by 100 before it is measured", (n, centre) => {
  expect(nodeCentre(n)).toEqual(centre);
});
