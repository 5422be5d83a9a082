// @vitest-environment node
import { execFile } from "node:child_process";
import { existsSync, mkdtempSync } from "node:fs";
import { createServer, type IncomingMessage } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { DiscoveredEndpoint } from "../account/discoveredEndpoint";
import type { MockApi } from "./mockApis";
import { normalizeMockApis } from "./normalize";
import {
  collectionsOf,
  curlCommand,
  duplicateOf,
  EMPTY_API_BODY,
  exportFileName,
  formErrors,
  mockApisFromEndpoints,
  newMockApi,
  servedListCount,
  withCollection,
  withEdits,
  withMethodBody,
  withMethodHeaders,
  withMethodStatus,
  withSampleData,
} from "./operations";

const api = (stored: Record<string, unknown> = {}): MockApi =>
  normalizeMockApis([
    { id: "a", name: "Usuarios", methods: ["GET"], path: "users", port: 31000, ...stored },
  ])[0];

describe("what GET on the collection serves", () => {
  const fields = [{ name: "nombre", type: "string" }];
  it.each([
    ["two rows", { fields, sampleData: [{ nombre: "a" }, { nombre: "b" }] }, 2],
    ["rows without fields", { sampleData: [{ x: "1" }] }, 1],
    ["fields without rows", { fields }, 3],
    ["no data, an array body", { responseBody: "[1, 2, 3, 4]" }, 4],
    ["no data, the GET member's body", { methodBodies: { GET: { responseBody: "[]" } } }, 0],
    ["no data, an object body", { responseBody: '{"a": [1]}' }, null],
    ["no data, the default body", { responseBody: "" }, null],
  ])("%s", (_, stored, count) => {
    expect(servedListCount(api(stored))).toBe(count);
  });
});

describe("form checks", () => {
  it.each<[string, [string, string[], string, string], Record<string, string>]>([
    ["all good", ["Users", ["GET"], "api/users", " 8080 "], {}],
    [
      "everything missing",
      ["  ", [], " ", ""],
      {
        name: "El nombre es obligatorio",
        methods: "Selecciona al menos un método",
        path: "La ruta es obligatoria",
        port: "El puerto es obligatorio",
      },
    ],
    ["port 0", ["a", ["GET"], "p", "0"], { port: "Puerto inválido (1-65535)" }],
    ["port 65536", ["a", ["GET"], "p", "65536"], { port: "Puerto inválido (1-65535)" }],
    ["port text", ["a", ["GET"], "p", "abc"], { port: "Puerto inválido (1-65535)" }],
    ["port with a fraction", ["a", ["GET"], "p", "80.5"], { port: "Puerto inválido (1-65535)" }],
    ["port -1", ["a", ["GET"], "p", "-1"], { port: "Puerto inválido (1-65535)" }],
    ["port 65535", ["a", ["GET"], "p", "65535"], {}],
  ])("%s", (_, [name, methods, path, port], expected) => {
    expect(formErrors(name, methods, path, port)).toEqual(expected);
  });
});

describe("newMockApi", () => {
  const fields = [{ name: "nombre", type: "string" }];
  it("trims, reads the port and keeps only rows with a value", () => {
    const created = newMockApi(
      {
        name: " Users ",
        methods: ["POST", "GET"],
        path: " api/users ",
        portText: " 31001",
        fields,
        rows: [{ nombre: "  " }, { nombre: "Ana" }],
      },
      "id-1",
    )!;
    expect(created).toEqual({
      id: "id-1",
      name: "Users",
      methods: ["POST", "GET"],
      fields,
      pinned: false,
      path: "api/users",
      port: 31001,
      running: false,
      serverId: null,
      statusCode: 200,
      responseHeaders: [],
      delayMs: 0,
      methodBodies: {},
      sampleData: [{ nombre: "Ana" }],
      responseBody: JSON.stringify([{ id: 1, nombre: "Ana" }], null, 2),
    });
  });

  it("without rows answers the empty API's hint; a bad form gives nothing", () => {
    const input = { name: "a", methods: ["GET"], path: "p", portText: "1", fields, rows: [] };
    expect(newMockApi(input, "x")!.responseBody).toBe(EMPTY_API_BODY);
    expect(JSON.parse(EMPTY_API_BODY)).toEqual({
      message: "api vacía",
      hint: "Agregá datos de ejemplo en el editor",
    });
    expect(newMockApi({ ...input, portText: "99999" }, "x")).toBeNull();
  });
});

describe("mock APIs from GitHub endpoints", () => {
  const endpoints: DiscoveredEndpoint[] = [
    {
      method: "GET",
      path: "/users",
      summary: "Usuarios",
      params: [{ name: "q", type: "string", required: false, in: "query" }],
    },
    { method: "POST", path: "orders", summary: "" },
    { method: "DELETE", path: "/x", summary: "" },
  ];
  const gen = () => {
    let n = 0;
    return { uuid: () => "uuid-" + n++, port: () => 30001 };
  };

  it("makes one API per endpoint, not running, with the example body", () => {
    const list = mockApisFromEndpoints(endpoints, gen());
    expect(list).toHaveLength(3);
    expect(list[0]).toEqual({
      id: "uuid-0",
      name: "Usuarios",
      methods: ["GET"],
      path: "users",
      port: 30001,
      running: false,
      serverId: null,
      statusCode: 200,
      responseBody: '{\n  "id": 1,\n  "name": "ejemplo"\n}',
      responseHeaders: [],
      delayMs: 0,
      methodBodies: {},
      fields: [{ name: "q", type: "string" }],
      sampleData: [],
      pinned: false,
    });
    expect(list[1]).toMatchObject({ name: "POST orders", path: "orders", fields: [] });
  });
});

describe("per-method answers", () => {
  const base = api({
    statusCode: 201,
    responseBody: "B",
    responseHeaders: [{ key: "h", value: "1" }],
  });
  it.each<[string, (a: MockApi) => MockApi, unknown]>([
    [
      "a status creates the member from the API's body and headers",
      (a) => withMethodStatus(a, "POST", 404),
      { statusCode: 404, responseBody: "B", responseHeaders: [{ key: "h", value: "1" }] },
    ],
    [
      "a body creates the member from the API's status and headers",
      (a) => withMethodBody(a, "POST", "x"),
      { statusCode: 201, responseBody: "x", responseHeaders: [{ key: "h", value: "1" }] },
    ],
    [
      "headers create the member from the API's status and body",
      (a) => withMethodHeaders(a, "POST", []),
      { statusCode: 201, responseBody: "B", responseHeaders: [] },
    ],
    [
      "an existing member keeps its other values",
      (a) => withMethodBody(withMethodStatus(a, "POST", 500), "POST", "y"),
      { statusCode: 500, responseBody: "y", responseHeaders: [{ key: "h", value: "1" }] },
    ],
  ])("%s", (_, change, member) => {
    const changed = change(base);
    expect(changed.methodBodies.POST).toEqual(member);
    expect(base.methodBodies).toEqual({});
  });

  it("sample rows rewrite the API's body", () => {
    const a = withSampleData(api({ fields: [{ name: "n", type: "int" }] }), [{ n: "4" }]);
    expect(a.responseBody).toBe(JSON.stringify([{ id: 1, n: 4 }], null, 2));
  });
});

describe("list helpers", () => {
  it("an empty collection removes the key; collections are distinct, in list order", () => {
    expect("collection" in withCollection(api({ collection: "A" }), "")).toBe(false);
    const list = [
      api({ collection: "B" }),
      api(),
      api({ collection: "A" }),
      api({ collection: "B" }),
    ];
    expect(collectionsOf(list)).toEqual(["B", "A"]);
  });

  it("a copy is stopped, on a new port, with everything else copied deeply", () => {
    const original = api({
      running: true,
      serverId: "mock_1",
      pinned: true,
      collection: "G",
      sampleData: [{ a: "1" }],
    });
    const copy = duplicateOf(original, "b", 35000);
    expect(copy).toMatchObject({
      id: "b",
      name: "Usuarios (copia)",
      running: false,
      serverId: null,
      port: 35000,
      pinned: true,
      collection: "G",
    });
    copy.sampleData[0].a = "2";
    expect(original.sampleData[0].a).toBe("1");
  });

  it.each<[string, { name: string; path: string; port: string; methods: string[] }, boolean]>([
    ["valid edits", { name: " N ", path: " p ", port: " 80 ", methods: ["PUT"] }, true],
    ["an empty name", { name: " ", path: "p", port: "80", methods: ["PUT"] }, false],
    ["an empty path", { name: "n", path: "", port: "80", methods: ["PUT"] }, false],
    ["a port out of range", { name: "n", path: "p", port: "70000", methods: ["PUT"] }, false],
    ["no method", { name: "n", path: "p", port: "80", methods: [] }, false],
  ])("edit mode with %s", (_, edits, valid) => {
    const edited = withEdits(api(), edits);
    if (valid) expect(edited).toMatchObject({ name: "N", path: "p", port: 80, methods: ["PUT"] });
    else expect(edited).toBeNull();
  });

  it.each([
    ["Users API", "mock-users-api.json"],
    ["  Mi   API \t de  Prueba ", "mock--mi-api-de-prueba-.json"],
    ["ÁRBOL", "mock-árbol.json"],
    ["API v1/v2 Pedidos", "mock-api-v1-v2-pedidos.json"],
    ["a\\b / c", "mock-a-b---c.json"],
    ["../../x", "mock-..-..-x.json"],
  ])("exports %j as %s", (name, file) => expect(exportFileName(name)).toBe(file));
});

describe("curlCommand", () => {
  const withBody = api({
    methods: ["GET", "POST"],
    responseBody: '{"a":1}',
    responseHeaders: [
      { key: "x-a", value: "1" },
      { key: "", value: "ignored" },
    ],
  });

  it("writes one quoted argument per line; GET carries no body, empty header keys are left out", () => {
    expect(curlCommand(withBody, "GET")).toBe(
      "curl -X 'GET' 'http://localhost:31000/users' \\\n  -H 'x-a: 1'",
    );
    expect(curlCommand(withBody, "POST")).toBe(
      "curl -X 'POST' 'http://localhost:31000/users' \\\n  -H 'x-a: 1' \\\n  -d '{\"a\":1}'",
    );
  });

  it("runs in bash as written: hostile body, header and path reach the server verbatim and run nothing", async () => {
    const dir = mkdtempSync(join(tmpdir(), "varqo-curl-"));
    const marker = join(dir, "X");
    const seen: { method?: string; url?: string; header?: string; body?: string } = {};
    const server = createServer((req: IncomingMessage, res) => {
      let body = "";
      req.on("data", (d) => (body += d));
      req.on("end", () => {
        Object.assign(seen, {
          method: req.method,
          url: req.url,
          header: req.headers["x-evil"],
          body,
        });
        res.end("ok");
      });
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    const port = (server.address() as { port: number }).port;
    try {
      const hostileBody = `'; touch ${marker}; #"$(touch ${marker})"\`touch ${marker}\`\n\\'`;
      const hostile = api({
        methods: ["POST"],
        port,
        path: `it's;$(touch${"$"}{IFS}${marker})`,
        responseBody: hostileBody,
        responseHeaders: [
          { key: "x-evil", value: `$(touch ${marker}) 'q' "d" \`touch ${marker}\`` },
        ],
      });
      // localhost may resolve to ::1 first; the command is the same with 127.0.0.1.
      const command = curlCommand(hostile, "POST").replace("localhost", "127.0.0.1");
      // Not a synchronous run: the server answers from this same process.
      await new Promise<void>((done, fail) =>
        execFile(
          "bash",
          ["-c", command + " --silent --show-error --globoff --max-time 10"],
          { cwd: dir },
          (error) => (error ? fail(error) : done()),
        ),
      );
      expect(existsSync(marker)).toBe(false);
      expect(seen.method).toBe("POST");
      expect(decodeURIComponent(seen.url!)).toBe(`/it's;$(touch${"$"}{IFS}${marker})`);
      expect(seen.header).toBe(`$(touch ${marker}) 'q' "d" \`touch ${marker}\``);
      expect(seen.body).toBe(hostileBody);
    } finally {
      server.close();
    }
  });
});
