import type { FlowEdge } from "../records";
import {
  buildGroupHistoryEntry,
  HISTORY_KEY,
  readGroupHistory,
  recordGroupEntries,
  refreshGroupHistory,
  HISTORY_ENTRY_LIMIT,
  writeGroupHistoryEntries,
  writeGroupHistoryEntry,
  type GroupHistoryEntry,
} from "./groupHistory";
import { edge, requestNode, response, urlNode } from "../testing/factories";

const head = urlNode("u", { title: "Usuarios" });
const a = requestNode("a");
const entry = (id: string, title = id): GroupHistoryEntry => ({
  id,
  title,
  url: "",
  timestamp: 1,
  methodCount: 0,
  nodes: [],
  edges: [],
});

beforeEach(() => localStorage.clear());

it("builds an entry from the head and the targets still on the canvas, in edge order", () => {
  const edges: FlowEdge[] = [
    { id: "e1", source: "u", target: "gone" },
    { id: "e2", source: "u", target: "a" },
    { id: "e3", source: "a", target: "a" },
  ];
  expect(buildGroupHistoryEntry(head, [head, a], edges, 42)).toEqual({
    id: "u",
    title: "Usuarios",
    url: "",
    timestamp: 42,
    methodCount: 1,
    nodes: [head, a],
    edges: edges.slice(0, 2),
  });
});

it("updates an entry in place, puts new ones first and keeps 20", () => {
  for (let i = 0; i < 20; i++) writeGroupHistoryEntry(entry("g" + i));
  expect(readGroupHistory()[0].id).toBe("g19");
  writeGroupHistoryEntry(entry("g5", "renamed"));
  const list = readGroupHistory();
  expect(list[14]).toMatchObject({ id: "g5", title: "renamed" });
  writeGroupHistoryEntry(entry("new"));
  const after = readGroupHistory();
  expect(after).toHaveLength(20);
  expect(after[0].id).toBe("new");
  expect(after.map((e) => e.id)).not.toContain("g0");
});

it.each([["not json"], ['{"a":1}'], ["null"]])(
  "reads %s as an empty history that the next write replaces",
  (text) => {
    localStorage.setItem(HISTORY_KEY, text);
    expect(readGroupHistory()).toEqual([]);
    writeGroupHistoryEntry(entry("x"));
    expect(readGroupHistory().map((e) => e.id)).toEqual(["x"]);
  },
);

describe("cloud copy", () => {
  it("is made only for a signed-in user, and its failure is only logged", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const cloud = vi.fn(() => Promise.reject(new Error("down")));
    recordGroupEntries([entry("g")], null, cloud);
    recordGroupEntries([entry("g")], "user-1", cloud);
    await vi.waitFor(() =>
      expect(errors).toHaveBeenCalledWith("[varqo] save history:", expect.any(Error)),
    );
    expect(cloud).toHaveBeenCalledTimes(1);
    expect(cloud).toHaveBeenCalledWith("user-1", expect.objectContaining({ id: "g" }));
    expect(readGroupHistory()).toHaveLength(1);
    errors.mockRestore();
  });
});

it("refreshes every titled group in node order, in place or first, when a flow is saved", () => {
  const second = urlNode("v", { title: "Pedidos" });
  const untitled = urlNode("w", { url: "x" });
  localStorage.setItem(HISTORY_KEY, JSON.stringify([entry("old"), entry("u", "stale")]));
  refreshGroupHistory([head, a, untitled, second], [edge("u", "a")]);
  expect(readGroupHistory().map((e) => [e.id, e.title, e.methodCount])).toEqual([
    ["v", "Pedidos", 0],
    ["old", "old", 0],
    ["u", "Usuarios", 1],
  ]);
});

it("drops only the last stored entry when a save places a new group and the last one", () => {
  // Stored newest first: g19 … g0.
  const stored = Array.from({ length: 20 }, (_, i) => entry("g" + (19 - i)));
  const nodes = [urlNode("n", { title: "Nuevo" }), urlNode("g0", { title: "g0" })];
  localStorage.setItem(HISTORY_KEY, JSON.stringify(stored));
  refreshGroupHistory(nodes, []);
  expect(readGroupHistory().map((e) => e.id)).toEqual([
    "n",
    ...stored.slice(0, 19).map((e) => e.id),
  ]);
});

describe("answers kept in the history", () => {
  const withAnswer = (id: string, chars: number): GroupHistoryEntry => ({
    ...entry(id, "T-" + id),
    nodes: [
      requestNode("m" + id, { method: "GET", response: response({ body: "b".repeat(chars) }) }),
    ],
  });
  const storedAnswer = (id: string) =>
    (readGroupHistory().find((e) => e.id === id)?.nodes[0].data as Record<string, unknown>)
      ?.response;

  it.each([
    ["are kept on an entry within the limit", 1000, null, true],
    [
      "are left out of an entry past the limit, and said",
      HISTORY_ENTRY_LIMIT,
      { answersLeftOut: ["T-g"] },
      false,
    ],
    // Known too long from the answers' length alone.
    ["are left out of an entry of megabytes", 8_000_000, { answersLeftOut: ["T-g"] }, false],
  ])("%s", (_, chars, outcome, kept) => {
    expect(writeGroupHistoryEntry(withAnswer("g", chars))).toEqual(outcome);
    expect(storedAnswer("g") !== undefined).toBe(kept);
    expect(readGroupHistory()[0].nodes[0].data).toMatchObject({ method: "GET" });
  });

  it("are left out, largest first, when the store has no room, before it counts as full", () => {
    localStorage.setItem("filler", "x".repeat(4_900_000));
    expect(writeGroupHistoryEntries([withAnswer("a", 50_000), withAnswer("b", 90_000)])).toEqual({
      answersLeftOut: ["T-b"],
    });
    // The largest goes first, and only as many as the room asks for.
    expect([storedAnswer("a") !== undefined, storedAnswer("b")]).toEqual([true, undefined]);
    localStorage.removeItem("filler");
    const room = 5_000_000 - localStorage.getItem(HISTORY_KEY)!.length - HISTORY_KEY.length;
    localStorage.setItem("filler", "x".repeat(room - 100));
    expect(writeGroupHistoryEntry(withAnswer("c", 10))).toBe("full");
  });
});

describe("a full store", () => {
  const big = (id: string): GroupHistoryEntry => ({ ...entry(id), url: "r".repeat(1_000_000) });

  it("keeps the stored list, answers why, and still starts the cloud copy", async () => {
    for (const id of ["g1", "g2", "g3", "g4"]) expect(writeGroupHistoryEntry(big(id))).toBeNull();
    const before = localStorage.getItem(HISTORY_KEY);
    const cloud = vi.fn(() => Promise.resolve());
    expect(recordGroupEntries([big("g5")], "user-1", cloud)).toBe("full");
    expect(localStorage.getItem(HISTORY_KEY)).toBe(before);
    await vi.waitFor(() => expect(cloud).toHaveBeenCalledTimes(1));
  });
});
