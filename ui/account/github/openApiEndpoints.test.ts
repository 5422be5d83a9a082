// @vitest-environment node
import { exampleFromSchema, parseOpenApiEndpoints } from "./openApiEndpoints";

const json = (doc: unknown) => parseOpenApiEndpoints(JSON.stringify(doc), true);

describe("parseOpenApiEndpoints", () => {
  it("lists the five operations of each path in document order, with parameters, headers and body", () => {
    const found = json({
      openapi: "3.0.0",
      servers: [{ url: "https://api.example.org/v2//" }, { url: "https://other" }],
      paths: {
        "/users/{id}": {
          parameters: [{ name: "ignored", in: "query" }],
          head: { summary: "not taken" },
          GET: { summary: "not taken either" },
          delete: { description: "Removes" },
          get: {
            summary: "One user",
            parameters: [
              { name: "id", in: "path", required: true, schema: { type: "integer" } },
              { name: "fields" },
              { name: "X-Trace", in: "header", schema: { example: "t-1" } },
              { name: "X-Tenant", in: "header", schema: { default: "acme", example: "x" } },
              { name: "X-Empty", in: "header" },
              { $ref: "#/components/parameters/Page" },
              { in: "query" },
            ],
          },
        },
        "/users": {
          post: {
            summary: "Create",
            requestBody: {
              content: { "application/json": { schema: { $ref: "#/components/schemas/User" } } },
            },
          },
          put: {
            requestBody: { content: { "application/json": { schema: { type: "string" } } } },
          },
          patch: { requestBody: { content: { "text/plain": { schema: { type: "string" } } } } },
        },
      },
      components: {
        parameters: { Page: { name: "page", in: "query", schema: { type: "integer" } } },
        schemas: {
          User: {
            type: "object",
            properties: {
              id: { type: "integer" },
              name: { type: "string" },
              admin: { type: "boolean" },
            },
          },
        },
      },
    });
    const base = "https://api.example.org/v2";
    expect(found.baseUrl).toBe(base);
    expect(found.endpoints).toEqual([
      { method: "DELETE", path: "/users/{id}", summary: "", description: "Removes", baseUrl: base },
      {
        method: "GET",
        path: "/users/{id}",
        summary: "One user",
        baseUrl: base,
        params: [
          { name: "id", type: "integer", required: true, in: "path" },
          { name: "fields", type: "string", required: false, in: "path" },
          { name: "X-Trace", type: "string", required: false, in: "header" },
          { name: "X-Tenant", type: "string", required: false, in: "header" },
          { name: "X-Empty", type: "string", required: false, in: "header" },
          { name: "page", type: "integer", required: false, in: "query" },
        ],
        headers: [
          { name: "X-Trace", value: "t-1" },
          { name: "X-Tenant", value: "acme" },
          { name: "X-Empty", value: "" },
        ],
      },
      {
        method: "POST",
        path: "/users",
        summary: "Create",
        baseUrl: base,
        body: JSON.stringify({ id: 1, name: "name", admin: true }, null, 2),
        contentType: "application/json",
      },
      // A string schema has no example of its own: the type stays, no body.
      {
        method: "PUT",
        path: "/users",
        summary: "",
        baseUrl: base,
        contentType: "application/json",
      },
      { method: "PATCH", path: "/users", summary: "", baseUrl: base },
    ]);
  });

  it.each([
    [{ host: "legacy.example.com", basePath: "/api/" }, "https://legacy.example.com/api"],
    [{ host: "h.example", schemes: ["http", "https"] }, "http://h.example"],
    [{ host: "h.example", schemes: [], basePath: "/" }, "https://h.example"],
    [{ servers: [], host: "h.example" }, "https://h.example"],
    [{}, undefined],
    [
      {
        servers: [
          {
            url: "{scheme}://{region}.api.example.com/{version}/{tenant}/",
            variables: {
              scheme: { default: "https", enum: ["https", "http"] },
              region: { default: "eu" },
              version: { default: 2 },
              tenant: { description: "no default" },
            },
          },
        ],
      },
      "https://eu.api.example.com/2/{tenant}",
    ],
    [{ servers: [{ url: "{scheme}://h.example", variables: "none" }] }, "{scheme}://h.example"],
  ])("base address of %j", (doc, baseUrl) => {
    const found = json({ ...doc, paths: { "/x": { get: {} } } });
    expect(found.baseUrl).toBe(baseUrl);
    expect(found.endpoints[0].baseUrl).toBe(baseUrl);
  });

  it("trims a base address ending a long run of slashes without retrying from each", () => {
    // /\/+$/ would take minutes on these.
    const run = "/".repeat(300_000) + "x";
    expect(json({ servers: [{ url: run + "//" }], paths: {} }).baseUrl).toBe(run);
    expect(json({ host: "h", basePath: run + "/", paths: {} }).baseUrl).toBe("https://h" + run);
  });

  it("reads request bodies and parameters written once under components", () => {
    const found = json({
      paths: {
        "/orders": {
          post: {
            parameters: [{ $ref: "#/components/parameters/Tenant" }],
            requestBody: { $ref: "#/components/requestBodies/Order" },
          },
          put: { requestBody: { $ref: "#/components/requestBodies/Again" } },
          patch: { requestBody: { $ref: "#/components/requestBodies/Missing" } },
        },
      },
      components: {
        parameters: {
          Tenant: { $ref: "#/components/parameters/Shared" },
          Shared: { name: "X-Tenant", in: "header", schema: { default: "acme" } },
        },
        requestBodies: {
          Order: {
            required: true,
            content: {
              "application/json": {
                schema: { properties: { sku: { type: "string" }, qty: { type: "integer" } } },
              },
            },
          },
          Again: { $ref: "#/components/requestBodies/Order" },
        },
      },
    });
    const body = JSON.stringify({ sku: "sku", qty: 1 }, null, 2);
    expect(found.endpoints).toEqual([
      {
        method: "POST",
        path: "/orders",
        summary: "",
        params: [{ name: "X-Tenant", type: "string", required: false, in: "header" }],
        headers: [{ name: "X-Tenant", value: "acme" }],
        body,
        contentType: "application/json",
      },
      { method: "PUT", path: "/orders", summary: "", body, contentType: "application/json" },
      { method: "PATCH", path: "/orders", summary: "" },
    ]);
  });

  it("reads YAML through the page's YAML reader", () => {
    const found = parseOpenApiEndpoints(
      "openapi: 3.0.0\npaths:\n  /pets:\n    get:\n      summary: List pets\n",
      false,
    );
    expect(found.endpoints).toEqual([{ method: "GET", path: "/pets", summary: "List pets" }]);
  });

  it.each([
    ["text that is not JSON", "{ paths", true],
    ["YAML read as JSON", "paths:\n  /a:\n    get: {}", true],
    ["a server without url", JSON.stringify({ servers: [{}], paths: { "/a": { get: {} } } }), true],
    ["a list", "[1, 2]", true],
    ["no paths", JSON.stringify({ openapi: "3.0.0" }), true],
  ])("gives nothing for %s", (_, text, isJson) => {
    expect(parseOpenApiEndpoints(text, isJson)).toEqual({ endpoints: [] });
  });

  it("keeps a document whose references fan out from holding the page", () => {
    // Schemas of 200 properties, each a reference to the next schema: eight
    // million values within the depth limit if every reference were followed.
    const schemas: Record<string, unknown> = {};
    for (let level = 0; level < 4; level++) {
      const properties: Record<string, unknown> = {};
      for (let p = 0; p < 200; p++)
        properties["p" + p] = { type: "object", $ref: `#/components/schemas/L${level + 1}` };
      schemas["L" + level] = { type: "object", properties };
    }
    const body = (ref: string) => ({
      requestBody: { content: { "application/json": { schema: { $ref: ref } } } },
    });
    const found = json({
      paths: {
        "/wide": { post: body("#/components/schemas/L0") },
        "/small": { post: body("#/s") },
      },
      s: { type: "object", properties: { ok: { type: "boolean" } } },
      components: { schemas },
    });
    expect(found.endpoints.map((e) => [e.path, e.body, e.contentType])).toEqual([
      ["/wide", undefined, "application/json"],
      ["/small", JSON.stringify({ ok: true }, null, 2), "application/json"],
    ]);
  });

  it("stops writing example bodies past a few times the document's bytes", () => {
    // One example of a megabyte, shared by forty operations through a reference.
    const paths: Record<string, unknown> = {};
    for (let i = 0; i < 40; i++) {
      paths["/r" + i] = {
        post: {
          requestBody: {
            content: { "application/json": { schema: { $ref: "#/components/schemas/Big" } } },
          },
        },
      };
    }
    const found = json({
      paths,
      components: { schemas: { Big: { example: { blob: "x".repeat(1 << 20) } } } },
    });
    const written = found.endpoints.filter((e) => e.body !== undefined);
    expect(written.length).toBeGreaterThan(3);
    expect(written.length).toBeLessThan(9);
    expect(found.endpoints).toHaveLength(40);
  });
});

describe("exampleFromSchema", () => {
  it("builds an object from its properties", () => {
    const schema = {
      type: "object",
      properties: {
        id: { type: "integer" },
        name: {},
        tags: { type: "array", items: { type: "string" } },
        score: { type: "number", example: 9.5 },
        kind: { type: "string", default: "basic" },
        ref: { $ref: "#/nowhere" },
        untyped: { properties: { on: { type: "boolean" } } },
        nested: { type: "object", properties: { on: { type: "boolean" } } },
        empty: { type: "object" },
        list: { type: "array", items: { type: "object", properties: { n: { type: "integer" } } } },
        weird: { type: "null" },
      },
    };
    expect(exampleFromSchema(schema, {})).toEqual({
      id: 1,
      name: "name",
      tags: [],
      score: 9.5,
      kind: "basic",
      ref: "ref",
      untyped: "untyped",
      nested: { on: true },
      empty: {},
      list: [{ n: 1 }],
    });
  });

  it.each([
    ["a string outside an object", { type: "string" }, null],
    ["an example", { type: "string", example: "x", default: "y" }, "x"],
    ["a default", { type: "integer", default: 0 }, 0],
    ["the first of an enum", { enum: ["a", "b"] }, "a"],
    ["an empty enum", { enum: [] }, null],
    ["a list of numbers", { type: "array", items: { type: "integer" } }, []],
    ["a list of objects", { type: "array", items: { properties: { a: {} } } }, [{ a: "a" }]],
    ["no schema", undefined, null],
    ["a schema that is text", "object", null],
  ])("%s", (_, schema, expected) => {
    expect(exampleFromSchema(schema, {})).toEqual(expected);
  });

  it("follows references inside the document only, with ~1 and ~0 unescaped", () => {
    const doc = {
      components: { schemas: { "a/b": { example: "slash" }, "c~d": { example: "tilde" } } },
      list: [{ example: "in a list" }],
    };
    const ex = (ref: string) => exampleFromSchema({ $ref: ref }, doc);
    expect(ex("#/components/schemas/a~1b")).toBe("slash");
    expect(ex("#/components/schemas/c~0d")).toBe("tilde");
    expect(ex("#/components/schemas/missing")).toBeNull();
    expect(ex("#/list/0")).toBe("in a list");
    expect(ex("#/list/0/example/x")).toBeNull();
    expect(ex("other.yaml#/components/schemas/a~1b")).toBeNull();
  });

  it("follows six levels below the top and no seventh", () => {
    const objects = (n: number): object =>
      n === 0
        ? { type: "object", properties: { v: { type: "integer" } } }
        : { type: "object", properties: { v: { type: "integer" }, child: objects(n - 1) } };
    let value = exampleFromSchema(objects(9), {}) as { child?: object };
    let depth = 0;
    while (value.child) {
      value = value.child as { child?: object };
      depth++;
    }
    expect(depth).toBe(6);

    const arrays = (n: number): object =>
      n === 0 ? { type: "integer" } : { type: "array", items: arrays(n - 1) };
    expect(exampleFromSchema(arrays(9), {})).toEqual([[[[[[[]]]]]]]);

    // A reference counts as a level of its own; a property given only by a
    // reference stands for a text.
    const doc = { s: { type: "object", properties: { child: { type: "object", $ref: "#/s" } } } };
    expect(JSON.stringify(exampleFromSchema({ $ref: "#/s" }, doc))).toBe('{"child":{"child":{}}}');
    const plain = { s: { type: "object", properties: { child: { $ref: "#/s" } } } };
    expect(exampleFromSchema({ $ref: "#/s" }, plain)).toEqual({ child: "child" });
  });
});
