import type { MockApi } from "./mockApis";
import { mergeCloudMockApis, normalizeMockApis } from "./normalize";

const complete: MockApi = {
  id: "a1",
  name: "Usuarios",
  methods: ["GET", "POST"],
  path: "api/usuarios",
  port: 31000,
  running: true,
  serverId: "mock_1",
  statusCode: 201,
  responseBody: "[]",
  responseHeaders: [{ key: "x-a", value: "1" }],
  delayMs: 300,
  methodBodies: { POST: { statusCode: 201, responseBody: "", responseHeaders: [] } },
  fields: [{ name: "edad", type: "int", value: "3", maxLength: 4 }],
  sampleData: [{ edad: "30" }],
  pinned: true,
  collection: "Clientes",
};

const defaults = {
  id: "",
  name: "Sin nombre",
  methods: ["GET"],
  path: "",
  port: 0,
  running: false,
  serverId: null,
  statusCode: 200,
  responseBody: "",
  responseHeaders: [],
  delayMs: 0,
  methodBodies: {},
  fields: [],
  sampleData: [],
  pinned: false,
};

describe("normalizeMockApis", () => {
  it.each<[string, unknown, Partial<MockApi>]>([
    ["an empty record gets every default", {}, {}],
    ["a record that is not an object reads as an empty one", "x", {}],
    ["a stored method text becomes the methods", { method: "POST" }, { methods: ["POST"] }],
    ["an empty method text gives GET", { method: "" }, { methods: ["GET"] }],
    ["methods win over method", { methods: ["PUT"], method: "POST" }, { methods: ["PUT"] }],
    ["isRunning stands in for a missing running", { isRunning: true }, { running: true }],
    ["running wins over isRunning", { running: false, isRunning: true }, { running: false }],
    [
      "a field text becomes a string field",
      { fields: ["email"] },
      { fields: [{ name: "email", type: "string" }] },
    ],
    [
      "a field without value stays without one; null counts as absent",
      { fields: [{ name: "a" }, { name: "b", type: "int", value: null }] },
      {
        fields: [
          { name: "a", type: "string" },
          { name: "b", type: "int" },
        ],
      },
    ],
    [
      "a field value of another kind keeps its written form",
      { fields: [{ name: "n", type: "int", value: 5 }] },
      { fields: [{ name: "n", type: "int", value: "5" }] },
    ],
    ["fields that are not a list give none", { fields: "x" }, { fields: [] }],
    [
      "row values that are not texts keep their written form",
      { sampleData: [{ edad: 30, ok: true, none: null }] },
      { sampleData: [{ edad: "30", ok: "true", none: "" }] },
    ],
    [
      "values of the wrong kind fall back",
      { port: "80", statusCode: 2.5, delayMs: -0.5, name: 7, pinned: "yes", serverId: 3 },
      {},
    ],
    [
      "header lists keep only pairs",
      { responseHeaders: [{ key: "a", value: "b" }, 3] },
      {
        responseHeaders: [{ key: "a", value: "b" }],
      },
    ],
    ["an empty collection reads as none", { collection: "" }, {}],
  ])("%s", (_, stored, expected) => {
    const [api] = normalizeMockApis([stored]);
    expect({ ...api }).toEqual({ ...defaults, ...expected });
  });

  it("keeps a complete record as it is, collection and maxLength included, and drops other keys", () => {
    const [api] = normalizeMockApis([{ ...complete, extra: 1, method: "GET" }]);
    expect(JSON.parse(JSON.stringify(api))).toEqual(complete);
  });

  it("gives one record per stored record in order; a list that is not one gives none", () => {
    expect(normalizeMockApis([{ id: "x" }, null, { id: "y" }]).map((a) => a.id)).toEqual([
      "x",
      "",
      "y",
    ]);
    expect(normalizeMockApis({ id: "x" })).toEqual([]);
  });

  it("reads a key named __proto__ in a row as data, not as a prototype", () => {
    const [api] = normalizeMockApis(JSON.parse('[{"sampleData":[{"__proto__":"x"}]}]'));
    expect(Object.keys(api.sampleData[0])).toEqual(["__proto__"]);
    expect(api.sampleData[0]["__proto__"]).toBe("x");
  });
});

describe("mergeCloudMockApis", () => {
  const local = (id: string, extra: Partial<MockApi> = {}) =>
    ({ ...defaults, id, name: "local " + id, ...extra }) as MockApi;
  const cloud = (id: string, extra: Partial<MockApi> = {}) =>
    ({ ...defaults, id, name: "cloud " + id, ...extra }) as MockApi;

  it("takes the cloud's definitions and keeps what only this machine knows", () => {
    const merged = mergeCloudMockApis(
      [
        local("only-here"),
        local("both", { running: true, serverId: "mock_9", port: 31999, collection: "G" }),
      ],
      [cloud("both", { port: 30000, running: false, serverId: null }), cloud("only-cloud")],
    );
    expect(merged.map((a) => [a.id, a.name])).toEqual([
      ["both", "cloud both"],
      ["only-cloud", "cloud only-cloud"],
      ["only-here", "local only-here"],
    ]);
    expect(merged[0]).toMatchObject({
      running: true,
      serverId: "mock_9",
      port: 31999,
      collection: "G",
    });
  });

  it("never shows as running here an API that runs on another machine", () => {
    const elsewhere = { running: true, serverId: "mock_7", port: 30500 };
    const merged = mergeCloudMockApis(
      [local("both")],
      [cloud("both", elsewhere), cloud("only-cloud", elsewhere)],
    );
    expect(merged.map((a) => [a.id, a.running, a.serverId])).toEqual([
      ["both", false, null],
      ["only-cloud", false, null],
    ]);
    // Its port is the definition's, to start it on here.
    expect(merged[1].port).toBe(30500);
  });

  it("an empty cloud list loses no local API", () => {
    expect(mergeCloudMockApis([local("a"), local("b")], []).map((a) => a.id)).toEqual(["a", "b"]);
  });
});
