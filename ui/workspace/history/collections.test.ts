import {
  addToCollection,
  COLLECTIONS_KEY,
  deleteCollection,
  newCollection,
  newCollectionId,
  pruneCollections,
  readCollections,
  removeIdsFromCollections,
  toggleCollapsed,
  writeCollections,
  type NodeCollection,
} from "./collections";

const col = (id: string, nodeIds: string[] = [], collapsed = false): NodeCollection => ({
  id,
  name: id,
  nodeIds,
  collapsed,
});

beforeEach(() => localStorage.clear());

describe("reading the stored list", () => {
  it.each([
    ["nothing stored", null, [], null],
    ["text that is not JSON, left in place", "[{", [], "[{"],
    ["a value that is not a list, removed", '{"id":"c"}', [], null],
    [
      "an element without collapsed, removed",
      '[{"id":"a","name":"A","nodeIds":[],"collapsed":false},{"id":"b","name":"B","nodeIds":[]}]',
      [],
      null,
    ],
    [
      "an id that is not text, removed",
      '[{"id":1,"name":"A","nodeIds":[],"collapsed":true}]',
      [],
      null,
    ],
    [
      "node ids that are not texts, removed",
      '[{"id":"a","name":"A","nodeIds":[1],"collapsed":true}]',
      [],
      null,
    ],
    [
      "a sound list, kept",
      '[{"id":"a","name":"A","nodeIds":["n1"],"collapsed":true}]',
      [{ id: "a", name: "A", nodeIds: ["n1"], collapsed: true }],
      '[{"id":"a","name":"A","nodeIds":["n1"],"collapsed":true}]',
    ],
  ])("%s", (_case, stored, list, after) => {
    if (stored !== null) localStorage.setItem(COLLECTIONS_KEY, stored);
    expect(readCollections()).toEqual(list);
    expect(localStorage.getItem(COLLECTIONS_KEY)).toBe(after);
  });
});

it("makes ids of the time and random characters in base 36", () => {
  expect(newCollectionId(1718000000000, () => 0.123456789)).toBe(
    "col-" + (1718000000000).toString(36) + "-" + (0.123456789).toString(36).slice(2, 7),
  );
  expect(newCollectionId(36, () => 0.5)).toBe("col-10-i");
});

it.each([
  ["  Usuarios ", { id: "c", name: "Usuarios", nodeIds: [], collapsed: false }],
  ["   ", null],
  ["", null],
  [null, null],
])("creates from the name %j", (name, made) => {
  expect(newCollection(name, "c")).toEqual(made);
});

describe("changes to the list", () => {
  const list = [col("a", ["n1"]), col("b", ["n1", "n2"], true)];

  it.each([
    ["adding a new node", addToCollection(list, "a", "n2")[0].nodeIds, ["n1", "n2"]],
    ["adding a node twice", addToCollection(list, "a", "n1")[0].nodeIds, ["n1"]],
    ["toggling", toggleCollapsed(list, "b").map((c) => c.collapsed), [false, false]],
    ["deleting", deleteCollection(list, "a").map((c) => c.id), ["b"]],
    [
      "removing deleted nodes",
      removeIdsFromCollections(list, new Set(["n1"])).map((c) => c.nodeIds),
      [[], ["n2"]],
    ],
  ])("%s", (_case, got, want) => {
    expect(got).toEqual(want);
  });

  it("prunes ids no longer on the canvas, and answers the same list when none went", () => {
    expect(pruneCollections(list, new Set(["n1", "n2"]))).toBe(list);
    const pruned = pruneCollections(list, new Set(["n2"]));
    expect(pruned.map((c) => c.nodeIds)).toEqual([[], ["n2"]]);
    expect(pruned[1]).not.toBe(list[1]);
  });
});

it("stores the whole list, and answers a full store instead of throwing", () => {
  expect(writeCollections([col("a")])).toBeNull();
  expect(readCollections()).toEqual([col("a")]);
  localStorage.setItem("filler", "x".repeat(5_000_000 - 200));
  expect(writeCollections([col("a", ["n".repeat(500)])])).toBe("full");
  expect(readCollections()).toEqual([col("a")]);
});
