// @vitest-environment node
import { readFileSync } from "node:fs";
import { parseMiniYaml, YAML_TOO_DEEP } from "../../shell/yaml";
import {
  EXAMPLE_BYTES,
  importOpenApi,
  OPENAPI_INVALID_JSON,
  OPENAPI_TOO_LARGE,
  OPENAPI_UNREADABLE,
  openApiOperations,
  readOpenApi,
  resolvePointer,
  resolveRefs,
  schemaExample,
  schemaFields,
} from "./openApi";
import { writtenSize } from "../../shell/jsonSize";

const fallbackBody = JSON.stringify({ id: 1, name: "ejemplo" }, null, 2);
const jsonResponse = (schema: unknown) => ({
  responses: { "200": { content: { "application/json": { schema } } } },
});
const doc = (paths: unknown, extra: object = {}) => JSON.stringify({ paths, ...extra });

/** References resolved afresh at every use, as the rule reads. */
function naiveResolve(value: unknown, root: unknown, depth = 0): unknown {
  if (depth > 20 || typeof value !== "object" || value === null) return value;
  if (Array.isArray(value)) return value.map((v) => naiveResolve(v, root, depth));
  const map = value as Record<string, unknown>;
  if (typeof map.$ref === "string") {
    const target = resolvePointer(root, map.$ref);
    return target ? naiveResolve(target, root, depth + 1) : map;
  }
  return Object.fromEntries(Object.entries(map).map(([k, v]) => [k, naiveResolve(v, root, depth)]));
}

describe("resolvePointer", () => {
  const root = { a: { "b/c": { "~d": [10, 20, { e: 0 }] } }, "": "empty key", list: ["x"] };
  it.each<[string, unknown]>([
    ["#/a/b~1c/~0d/1", 20],
    ["#/a/b~1c/~0d/2/e", 0],
    ["#/", "empty key"],
    ["#/list/0", "x"],
    ["#/list/00", undefined],
    ["#/list/1", undefined],
    ["#/list/length", undefined],
    ["#/a/constructor", undefined],
    ["#/a/b~1c/~0d/1/x", undefined],
    ["#/missing", undefined],
    ["other.yaml#/a", undefined],
    ["#a", undefined],
  ])("%s", (pointer, found) => {
    expect(resolvePointer(root, pointer)).toEqual(found);
  });

  it("decodes ~01 as ~1, not as a slash", () => {
    expect(resolvePointer({ "~1": "tilde one", "/": "slash" }, "#/~01")).toBe("tilde one");
  });
});

describe("resolveRefs", () => {
  it("replaces a reference map whole, follows references inside targets and leaves unfound ones", () => {
    const root = {
      use: { $ref: "#/defs/A", description: "dropped with the map" },
      lost: { $ref: "#/defs/none", keep: { $ref: "#/defs/A" } },
      empty: { $ref: "#/defs/zero" },
      external: { $ref: "other.json#/A" },
      defs: { A: { b: { $ref: "#/defs/B" } }, B: { type: "integer" }, zero: 0 },
    };
    const out = resolveRefs(root, root) as typeof root;
    expect(out.use).toEqual({ b: { type: "integer" } });
    expect(out.lost).toBe(root.lost);
    expect(out.empty).toBe(root.empty);
    expect(out.external).toBe(root.external);
    expect(root.use).toEqual({ $ref: "#/defs/A", description: "dropped with the map" });
  });

  it("follows the first 21 references of a chain and leaves the 22nd in place", () => {
    const defs: Record<string, unknown> = {};
    for (let i = 1; i <= 21; i++) defs["r" + i] = { $ref: "#/defs/r" + (i + 1) };
    defs.r22 = { type: "string" };
    const root = { start: { $ref: "#/defs/r1" }, defs };
    expect((resolveRefs(root, root) as typeof root).start).toEqual({ $ref: "#/defs/r22" });

    delete defs.r22;
    defs.r21 = { type: "string" };
    expect((resolveRefs(root, root) as typeof root).start).toEqual({ type: "string" });
  });

  it("gives the same result as resolving every reference afresh", () => {
    // Small random documents with shared, chained and cyclic references.
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const names = ["A", "B", "C", "D"];
    const value = (level: number): unknown => {
      const pick = random(level > 2 ? 3 : 6);
      if (pick === 0) return { $ref: "#/defs/" + names[random(names.length)] };
      if (pick === 1) return random(3) === 0 ? null : "t" + random(9);
      if (pick === 2) return { $ref: "#/defs/" + (random(2) ? "missing" : "zero") };
      if (pick === 3) return [value(level + 1), value(level + 1)];
      return { x: value(level + 1), y: value(level + 1), $ref: random(4) === 0 ? 5 : undefined };
    };
    let compared = 0;
    while (compared < 300) {
      const defs: Record<string, unknown> = { zero: 0 };
      for (const n of names) defs[n] = value(1);
      const root = JSON.parse(JSON.stringify({ top: value(0), list: [value(0)], defs }));
      const resolved = resolveRefs(root, root);
      // Cycles that branch expand beyond what the fresh resolution can write.
      if (writtenSize(resolved, 20_000, 1_000) === Infinity) continue;
      expect(JSON.stringify(resolved)).toBe(JSON.stringify(naiveResolve(root, root)));
      const part = root.defs.A;
      expect(JSON.stringify(resolveRefs(part, root, 3))).toBe(
        JSON.stringify(naiveResolve(part, root, 3)),
      );
      compared++;
    }
  });

  it("resolves each target once however many ways lead to it", () => {
    // 14 schemas, each referring to the next three times: 3^13 ways to the
    // last one. Resolving each way afresh takes most of a minute and about a gigabyte.
    const text = readFileSync(new URL("./fixtures/exponential-refs.json", import.meta.url), "utf8");
    const root = JSON.parse(text);
    const out = resolveRefs(root, root) as typeof root;
    let node = out.components.schemas.S0;
    for (let i = 0; i < 13; i++) {
      expect(node.properties.left).toBe(node.properties.right);
      node = node.properties.up;
    }
    expect(node).toEqual({ type: "object", properties: { id: { type: "integer" } } });
    expect(writtenSize(out.paths, 1e6, 100)).toBe(Infinity);

    const { groups } = readOpenApi(text);
    const body = JSON.parse(groups[0].operations[0].responseBody);
    expect(body.left.right.up.left.right.up).toBe("{{ejemplo}}");
    expect(groups[0].operations[0].params.map((p) => p.name)).toEqual(["left", "right", "up"]);
  });

  it("fails with a message when resolving would pass its budget", () => {
    // Every property refers back to its own schema, which is resolved anew at
    // each of 21 depths: about 126,000 members visited.
    const properties: Record<string, unknown> = {};
    for (let i = 0; i < 3000; i++) properties["p" + i] = { $ref: "#/S" };
    const root = { S: { properties } };
    expect(() => resolveRefs(root, root, 0, 100_000)).toThrow(new Error(OPENAPI_TOO_LARGE));
    expect(() => resolveRefs(root, root, 0, 200_000)).not.toThrow();
  });

  it("fails with a message when the example responses would pass their budget", () => {
    // Thirty self-references resolve cheaply, but the example would write 30^6 values.
    const properties: Record<string, unknown> = {};
    for (let i = 0; i < 30; i++) properties["p" + i] = { $ref: "#/components/schemas/S" };
    const schema = { type: "object", properties };
    const text = doc(
      { "/s": { get: jsonResponse(schema) } },
      { components: { schemas: { S: schema } } },
    );
    expect(() => readOpenApi(text)).toThrow(new Error(OPENAPI_TOO_LARGE));
  });

  it("counts the example budget in bytes written, a small multiple of the document", () => {
    // One example of a megabyte, shared through a reference by many operations.
    const shared = (operations: number) =>
      doc(
        Object.fromEntries(
          Array.from({ length: operations }, (_, i) => [
            "/r" + i,
            { get: jsonResponse({ $ref: "#/components/schemas/Big" }) },
          ]),
        ),
        { components: { schemas: { Big: { example: { blob: "x".repeat(1 << 20) } } } } },
      );
    expect(readOpenApi(shared(2)).groups[0].operations).toHaveLength(2);
    expect(() => readOpenApi(shared(40))).toThrow(new Error(OPENAPI_TOO_LARGE));
    // A large document may write as much as a few times its own size.
    const text = shared(40);
    expect(EXAMPLE_BYTES.perDocumentByte * text.length).toBeLessThan(40 << 20);
    const parsed: unknown = JSON.parse(text);
    expect(openApiOperations(resolveRefs(parsed, parsed), 41 << 20)).toHaveLength(40);
  });
});

describe("documents whose YAML aliases share containers", () => {
  /** Anchors `levels` deep, each level a list of `width` aliases of the one below. */
  const layers = (levels: number, width: number, bottom: string) => {
    const lines = ["x-shared:", "  l0: &l0 " + bottom];
    for (let i = 1; i <= levels; i++) {
      lines.push(
        `  l${i}: &l${i} [${Array(width)
          .fill("*l" + (i - 1))
          .join(", ")}]`,
      );
    }
    return lines.join("\n") + "\n";
  };

  it("visits each shared container once, resolving a reference inside it everywhere", () => {
    // Ten levels of nine aliases: 9^10 paths to the bottom, whose reference
    // must still be resolved wherever the example shows it.
    const text =
      layers(10, 9, "{$ref: '#/components/schemas/Id'}") +
      [
        "components:",
        "  schemas:",
        "    Id: {type: integer}",
        "paths:",
        "  /ids:",
        "    get:",
        "      responses:",
        "        '200':",
        "          content:",
        "            application/json:",
        "              schema:",
        "                type: object",
        "                properties:",
        "                  shared: {example: *l2}",
      ].join("\n");
    expect(text.length).toBeLessThan(1000);
    const document = parseMiniYaml(text);
    const resolved = resolveRefs(document, document) as { "x-shared": Record<string, unknown[]> };
    const top = resolved["x-shared"].l10;
    expect(top).toHaveLength(9);
    // Resolved once and shared, not copied per path.
    expect(top[0]).toBe(top[8]);
    expect((top[0] as unknown[][])[0][0]).toBe(resolved["x-shared"].l7);
    expect(resolved["x-shared"].l0).toEqual({ type: "integer" });
    const [api] = importOpenApi(text);
    expect(JSON.parse(api.responseBody)).toEqual({
      shared: Array(9).fill(Array(9).fill({ type: "integer" })),
    });
  });

  it("leaves an alias inside its own anchor as it stands", () => {
    const text = [
      "paths:",
      "  /a: &loop",
      "    get:",
      "      summary: Around",
      "      responses:",
      "        '200':",
      "          content:",
      "            application/json:",
      "              schema: {$ref: '#/components/schemas/N'}",
      "    x-again: *loop",
      "components:",
      "  schemas:",
      "    N: &n {type: object, properties: {next: *n, id: {type: integer}}}",
    ].join("\n");
    const [api] = importOpenApi(text);
    expect(api.name).toBe("Around");
    const body = JSON.parse(api.responseBody);
    expect(body.id).toBe(1);
    expect(body.next.next.next.next.next).toEqual({ next: "{{ejemplo}}", id: "{{ejemplo}}" });
  });

  it("counts the example bodies' budget in characters written indented", () => {
    // Four values per level, nine levels under sixty single-item lists:
    // about 2 MB of compact JSON, but each value on a line of its own 120
    // blanks deep when written.
    const text =
      layers(9, 4, "[1, 1, 1, 1]") +
      "  d0: &d0 [*l9]\n" +
      Array.from({ length: 60 }, (_, i) => `  d${i + 1}: &d${i + 1} [*d${i}]\n`).join("") +
      "paths:\n  /deep:\n    get:\n      responses:\n        '200':\n          content:\n" +
      "            application/json:\n              schema: {example: *d60}\n";
    const document = parseMiniYaml(text);
    const example = (document["x-shared"] as Record<string, unknown>).d60;
    expect(writtenSize(example, 1e7, 100)).toBeLessThan(EXAMPLE_BYTES.floor / 2);
    expect(() => readOpenApi(text)).toThrow(new Error(OPENAPI_TOO_LARGE));
  });
});

describe("schemaFields", () => {
  it("types each property of an object schema", () => {
    const schema = {
      properties: {
        i: { type: "integer" },
        n: { type: "number" },
        b: { type: "boolean" },
        o: { type: "object" },
        tags: { type: "array", items: { type: "string" } },
        rows: { type: "array", items: { $ref: "#/x" } },
        bare: { type: "array" },
        s: { type: "string", format: "date" },
        nullable: { type: ["integer", "null"] },
        untyped: {},
        odd: true,
      },
    };
    expect(schemaFields(schema)).toEqual([
      { name: "i", type: "int" },
      { name: "n", type: "int" },
      { name: "b", type: "bool" },
      { name: "o", type: "object" },
      { name: "tags", type: "array_string" },
      { name: "rows", type: "array_object" },
      { name: "bare", type: "array" },
      { name: "s", type: "string" },
      { name: "nullable", type: "string" },
      { name: "untyped", type: "string" },
      { name: "odd", type: "string" },
    ]);
  });

  it.each([[undefined], ["text"], [{ type: "object" }], [{ properties: ["a"] }]])(
    "gives nothing for %j",
    (schema) => {
      expect(schemaFields(schema)).toEqual([]);
    },
  );
});

describe("schemaExample", () => {
  it.each<[string, unknown, unknown]>([
    ["not a map", "text", "{{ejemplo}}"],
    ["example first", { example: { a: 1 }, default: 2, type: "integer" }, { a: 1 }],
    ["a null example counts", { example: null, default: 2 }, null],
    ["then default", { default: false, enum: ["x"] }, false],
    ["then the first enum value", { enum: ["x", "y"], type: "integer" }, "x"],
    ["an empty enum is skipped", { enum: [], type: "integer" }, 1],
    [
      "object",
      { type: "object", properties: { a: { type: "boolean" }, b: {} } },
      { a: true, b: "ejemplo" },
    ],
    ["properties without a type", { properties: { n: { type: "number" } } }, { n: 1 }],
    ["object without properties", { type: "object" }, {}],
    ["array", { type: "array", items: { type: "integer" } }, [1]],
    ["array without items", { type: "array" }, []],
    ["integer", { type: "integer" }, 1],
    ["anything else", { type: "file" }, "ejemplo"],
  ])("%s", (_, schema, example) => {
    expect(schemaExample(schema)).toEqual(example);
  });

  it("stops five levels down", () => {
    let schema: unknown = { type: "string" };
    for (let i = 0; i < 7; i++) schema = { type: "array", items: schema };
    expect(schemaExample(schema)).toEqual([[[[[["{{ejemplo}}"]]]]]]);
    expect(schemaExample(schema, 5)).toEqual(["{{ejemplo}}"]);
    expect(schemaExample(schema, 6)).toBe("{{ejemplo}}");
  });
});

describe("openApiOperations", () => {
  it("reads each operation of each path in order, skipping other keys", () => {
    const user = {
      type: "object",
      properties: { id: { type: "integer" }, name: { type: "string", example: "Ana" } },
    };
    const userFields = [
      { name: "id", type: "int" },
      { name: "name", type: "string" },
    ];
    const ops = openApiOperations({
      paths: {
        "/users/{user_id}/posts/{postId}": {
          parameters: [{ name: "user_id" }],
          summary: "path-level summary is not an operation",
          get: { summary: "", ...jsonResponse(user) },
          head: { summary: "skipped" },
          POST: { summary: "skipped, keys are matched exactly" },
          delete: { summary: 2024 },
        },
        "/items/{item-id}": {
          put: {
            summary: "Replace item",
            requestBody: { content: { "application/json": { schema: user } } },
            responses: { "201": { content: { "application/json": { schema: { example: 0 } } } } },
          },
          patch: {
            responses: {
              "200": { description: "no content" },
              "201": { content: { "application/json": { schema: { type: "integer" } } } },
            },
          },
        },
      },
    });
    expect(ops).toEqual([
      {
        path: "/users/:user_id/posts/:postId",
        method: "GET",
        summary: "GET /users/{user_id}/posts/{postId}",
        params: userFields,
        responseBody: JSON.stringify({ id: 1, name: "Ana" }, null, 2),
      },
      {
        path: "/users/:user_id/posts/:postId",
        method: "DELETE",
        summary: "2024",
        params: [],
        responseBody: fallbackBody,
      },
      {
        path: "/items/{item-id}",
        method: "PUT",
        summary: "Replace item",
        params: userFields,
        responseBody: fallbackBody,
      },
      {
        path: "/items/{item-id}",
        method: "PATCH",
        summary: "PATCH /items/{item-id}",
        params: [],
        responseBody: fallbackBody,
      },
    ]);
  });

  it("finds a response code in YAML whether or not it is quoted", () => {
    const yamlDoc = (code: string) =>
      parseMiniYaml(
        [
          "paths:",
          "  /pets:",
          "    get:",
          "      responses:",
          `        ${code}:`,
          "          content:",
          "            application/json:",
          "              schema:",
          "                type: array",
          "                items:",
          "                  type: string",
        ].join("\n"),
      );
    for (const code of ["200", "'200'", '"200"']) {
      expect(openApiOperations(yamlDoc(code))[0].responseBody).toBe('[\n  "ejemplo"\n]');
    }
  });

  it.each<[string, unknown, string]>([
    [
      "paths is a list",
      { paths: [{ get: {} }] },
      'El campo "paths" de la especificación no es un mapa de rutas',
    ],
    [
      "paths is a text",
      { paths: "x" },
      'El campo "paths" de la especificación no es un mapa de rutas',
    ],
    [
      "a path is not a map",
      { paths: { "/a": ["get"] } },
      "La ruta /a de la especificación no es un mapa",
    ],
    ["a path is null", { paths: { "/a": null } }, "La ruta /a de la especificación no es un mapa"],
    [
      "an operation is not a map",
      { paths: { "/a": { get: null } } },
      "La operación GET /a de la especificación no es un mapa",
    ],
  ])("fails with a message when %s", (_, document, message) => {
    expect(() => openApiOperations(document)).toThrow(new Error(message));
  });

  it("finds nothing in a document without paths, or that is not a map", () => {
    for (const document of [{}, { paths: null }, [], 3, null, "text"]) {
      expect(openApiOperations(document)).toEqual([]);
    }
  });
});

describe("bodies and fields as a document gives them", () => {
  const fixture = (name: string) =>
    readFileSync(new URL("./fixtures/" + name, import.meta.url), "utf8");
  const operations = (name: string) =>
    readOpenApi(fixture(name)).groups.flatMap((g) => g.operations);

  it.each<[string, string, unknown, string]>([
    // Swagger 2.0: schemas right under the response, "examples" by media
    // type, an "allOf" merging a reference with more properties.
    [
      "shop.swagger.yaml",
      "GET /products",
      [{ name: "Lamp", price: 1, id: 1 }],
      // A list gives no fields; nor does a request without a body.
      "",
    ],
    [
      "shop.swagger.yaml",
      "POST /products",
      { id: 7, name: "Lamp", price: 19.5 },
      "name:string price:int id:int",
    ],
    [
      "shop.swagger.yaml",
      "GET /products/:id",
      { name: "Lamp", price: 1, id: 1 },
      "name:string price:int id:int",
    ],
    // No JSON answer: the fields of the "body" parameter.
    ["shop.swagger.yaml", "DELETE /products/:id", { id: 1, name: "ejemplo" }, "note:string"],
    // OpenAPI 3: "oneOf" and "anyOf" take their first choice, an "allOf"
    // merges its parts; a response's "example" and "examples" come first.
    ["pets.openapi.json", "GET /pets", [{ id: 1, name: "ejemplo", indoor: true }], ""],
    [
      "pets.openapi.json",
      "POST /pets",
      { id: 3, name: "Tom", indoor: true },
      "id:int name:string indoor:bool",
    ],
    [
      "pets.openapi.json",
      "GET /pets/:petId",
      { id: 9, name: "Rex", breed: "Collie" },
      "id:int name:string breed:string",
    ],
    [
      "pets.openapi.json",
      "PATCH /pets/:petId",
      { id: 1, name: "ejemplo", updatedAt: "ejemplo" },
      "id:int name:string updatedAt:string",
    ],
  ])("%s: %s", (name, operation, body, fields) => {
    const op = operations(name).find((o) => o.method + " " + o.path === operation)!;
    expect(JSON.parse(op.responseBody)).toEqual(body);
    expect(op.params.map((p) => p.name + ":" + p.type).join(" ")).toBe(fields);
  });

  it("takes the first choice of a request body's own choices for its fields", () => {
    const [api] = importOpenApi(
      doc({
        "/a": {
          post: {
            requestBody: {
              content: {
                "application/json": {
                  schema: {
                    oneOf: [
                      { properties: { x: { type: "integer" } } },
                      { properties: { y: { type: "string" } } },
                    ],
                  },
                },
              },
            },
          },
        },
      }),
    );
    expect(api.fields).toEqual([{ name: "x", type: "int" }]);
  });

  it("keeps a part's own example out of the whole, and the whole's own example in", () => {
    const part = { type: "object", properties: { a: { type: "integer" } }, example: { a: 5 } };
    expect(schemaExample({ allOf: [part, { properties: { b: { type: "boolean" } } }] })).toEqual({
      a: 1,
      b: true,
    });
    expect(schemaExample({ allOf: [part] })).toEqual({ a: 5 });
    expect(schemaExample({ allOf: [part], example: "own" })).toBe("own");
  });

  it("reads parts that contain their whole, and parts nested far deeper than the call stack", () => {
    const loop: Record<string, unknown> = { properties: { a: { type: "integer" } } };
    loop.allOf = [loop, { properties: { b: { type: "boolean" } } }];
    expect(schemaExample(loop)).toEqual({ b: true, a: 1 });

    let deep: Record<string, unknown> = { properties: { z: { type: "boolean" } } };
    for (let i = 0; i < 100_000; i++) deep = { allOf: [deep] };
    expect(schemaExample(deep)).toEqual({ z: true });
  });

  it("gives up on schemas built to merge themselves without end", () => {
    // Each level merges the one below twice over: its properties are copied
    // once per level, 2,000 levels of 2,000 properties.
    const properties = Object.fromEntries(
      Array.from({ length: 2000 }, (_, i) => ["p" + i, { type: "integer" }]),
    );
    let schema: Record<string, unknown> = { properties };
    for (let i = 0; i < 2000; i++) schema = { allOf: [schema, schema] };
    expect(() => schemaExample(schema)).toThrow(new Error(OPENAPI_TOO_LARGE));
  });
});

describe("readOpenApi", () => {
  it("groups operations by their path without its last segment, in order of first appearance", () => {
    const { info, groups } = readOpenApi(
      doc(
        {
          "/users": { get: {}, post: {} },
          "/users/{id}": { get: {}, delete: {} },
          "/api/store/users": { get: {} },
          "/": { get: {} },
          "//double//slash/": { put: {} },
        },
        { info: { title: "Store" } },
      ),
    );
    expect(info).toEqual({ title: "Store" });
    expect(groups.map((g) => [g.key, g.operations.map((o) => o.method + " " + o.path)])).toEqual([
      ["/", ["GET /users", "POST /users", "GET /"]],
      ["/users", ["GET /users/:id", "DELETE /users/:id"]],
      ["/api/store", ["GET /api/store/users"]],
      ["/double", ["PUT //double//slash/"]],
    ]);
  });

  it("reads YAML when the text is not JSON", () => {
    const { groups } = readOpenApi(
      "openapi: 3.0.0\npaths:\n  /ping:\n    get:\n      summary: Ping it\n",
    );
    expect(groups[0].operations[0].summary).toBe("Ping it");
  });

  it.each<[string, string]>([
    ["an empty text", ""],
    ["plain words", "hello there"],
    ["JSON that is not a document", "[1, 2]"],
    ["deeply nested JSON", "[".repeat(100_000) + "]".repeat(100_000)],
    ["a document without operations", doc({ "/a": { parameters: [] } })],
  ])("fails with the no-endpoints message on %s", (_, text) => {
    expect(() => readOpenApi(text)).toThrow(
      new Error("No se encontraron endpoints en la especificación"),
    );
  });

  it.each<[string, string, string]>([
    [
      "binary bytes",
      String.fromCharCode(...Array.from({ length: 4096 }, (_, i) => (i * 7919) % 256)),
      OPENAPI_UNREADABLE,
    ],
    ["YAML that is not well formed", "paths:\n  /a: [get\n", OPENAPI_UNREADABLE],
    ["JSON cut short", doc({ "/a": { get: {} } }).slice(0, -3), OPENAPI_INVALID_JSON],
    ["JSON without a colon", '{"paths" {"/a": {"get": {}}}}', OPENAPI_INVALID_JSON],
    ["YAML nested too deep", "paths: " + "[".repeat(2000) + "]".repeat(2000), YAML_TOO_DEEP],
  ])("fails on %s with its own message", (_, text, message) => {
    expect(() => readOpenApi(text)).toThrow(new Error(message));
  });

  it("survives nesting far deeper than the call stack", () => {
    const deep = (inner: string) => '{"a":'.repeat(100_000) + inner + "}".repeat(100_000);
    const text = doc(
      { "/deep": { get: jsonResponse({ example: "EXAMPLE" }) } },
      { components: { deep: "DEEP" } },
    )
      .replace('"EXAMPLE"', deep("1"))
      .replace('"DEEP"', deep('{"$ref":"#/paths"}'));
    expect(() => readOpenApi(text)).toThrow(new Error(OPENAPI_TOO_LARGE));
  });

  it("reads a YAML text of 100,000 lines", () => {
    const lines = ["openapi: 3.0.0", "paths:"];
    for (let i = 0; lines.length < 100_000; i++) {
      lines.push(`  /items${i % 50}/{id}/n${i}:`, "    get:", "      summary: Get item " + i);
    }
    const { groups } = readOpenApi(lines.join("\n"));
    expect(groups).toHaveLength(50);
    expect(groups.reduce((n, g) => n + g.operations.length, 0)).toBe(33_333);
    expect(groups[5].operations[1]).toMatchObject({
      path: "/items5/:id/n55",
      summary: "Get item 55",
    });
  });
});

describe("importOpenApi", () => {
  const object = (properties: Record<string, string>) => ({
    type: "object",
    properties: Object.fromEntries(Object.entries(properties).map(([k, t]) => [k, { type: t }])),
  });

  it("makes one mock API per group, named from its first summary (the root group from the title), with the union of its fields", () => {
    const apis = importOpenApi(
      doc(
        {
          "/users": {
            get: { summary: "List all the users", ...jsonResponse({ type: "array" }) },
            post: {
              requestBody: {
                content: { "application/json": { schema: object({ name: "string" }) } },
              },
            },
          },
          "/users/{id}": {
            get: { ...jsonResponse(object({ id: "integer", name: "string", ok: "boolean" })) },
            put: { summary: "Replace" },
          },
          "/users/me": {
            get: { ...jsonResponse(object({ email: "string", name: "integer" })) },
          },
        },
        { info: { title: "Users" } },
      ),
    );
    expect(apis).toHaveLength(2);
    const [root, users] = apis;
    expect(root).toMatchObject({
      name: "Users",
      methods: ["GET", "POST"],
      path: "",
      fields: [{ name: "name", type: "string" }],
      sampleData: [{ name: "name_ejemplo" }],
    });
    expect(users).toEqual({
      id: expect.stringMatching(
        /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
      ),
      name: "GET /users/{id}",
      methods: ["GET", "PUT"],
      path: "users",
      port: expect.any(Number),
      running: false,
      serverId: null,
      statusCode: 200,
      responseBody: JSON.stringify({ email: "ejemplo", name: 1 }, null, 2),
      responseHeaders: [],
      delayMs: 0,
      methodBodies: {
        GET: {
          statusCode: 200,
          responseBody: JSON.stringify({ email: "ejemplo", name: 1 }, null, 2),
          responseHeaders: [],
        },
        PUT: { statusCode: 200, responseBody: fallbackBody, responseHeaders: [] },
      },
      fields: [
        { name: "id", type: "int" },
        { name: "name", type: "int" },
        { name: "ok", type: "bool" },
        { name: "email", type: "string" },
      ],
      sampleData: [{ id: "1", name: "1", ok: "true", email: "email_ejemplo" }],
      pinned: false,
    });
    expect(users.port).toBeGreaterThanOrEqual(30000);
    expect(users.port).toBeLessThan(40000);
    expect(root.id).not.toBe(users.id);
  });

  it("gives a group without fields no rows", () => {
    const [api] = importOpenApi(doc({ "/ping": { get: {} } }));
    expect(api).toMatchObject({ fields: [], sampleData: [], responseBody: fallbackBody });
    // Without a title the root group is named like any other.
    expect(api.name).toBe("GET /ping");
  });
});
