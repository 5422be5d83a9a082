// @vitest-environment node
import { readFileSync } from "node:fs";
import {
  flattenPostmanItems,
  importPostman,
  mockApiFromPostman,
  postmanBody,
  postmanUrl,
} from "./postman";

const invalidJson = "JSON inválido";
const noItems = "No se encontraron items en la colección";
const noEndpoints = "No se encontraron endpoints en la colección";
const collection = (item: unknown) => JSON.stringify({ info: { name: "c" }, item });

describe("flattenPostmanItems", () => {
  it("walks folders depth first, a folder's own request before its children", () => {
    const items = [
      { name: "a", request: "A" },
      {
        name: "folder",
        request: "F",
        item: [
          { name: "b", request: "B", item: [{ name: "c", request: "C" }] },
          { name: "empty folder", item: [] },
          { request: "D" },
        ],
      },
      { name: "no request" },
      { name: "e", request: "E" },
    ];
    expect(flattenPostmanItems(items)).toEqual([
      { name: "a", request: "A" },
      { name: "folder", request: "F" },
      { name: "b", request: "B" },
      { name: "c", request: "C" },
      { name: "", request: "D" },
      { name: "e", request: "E" },
    ]);
  });

  it("walks folders nested far deeper than the call stack", () => {
    const depth = 100_000;
    const text = '{"item":['.repeat(depth) + '{"request":{"url":"x"}}' + "]}".repeat(depth);
    expect(flattenPostmanItems(JSON.parse(text).item)).toHaveLength(1);
  });

  it.each<[string, unknown, string]>([
    ["an item list that is a map", { a: 1 }, 'Un campo "item" de la colección no es una lista'],
    [
      "a folder's items that are a text",
      [{ item: "x" }],
      'Un campo "item" de la colección no es una lista',
    ],
    [
      "an item that is null",
      [{ request: "A" }, null],
      "Un elemento de la colección no es un objeto",
    ],
  ])("fails with a message when %s", (_, items, message) => {
    expect(() => flattenPostmanItems(items)).toThrow(new Error(message));
  });
});

describe("postmanUrl", () => {
  it.each<[string, unknown, { base: string; path: string }]>([
    [
      "an absolute text",
      "https://api.example.com:8443/v1/users/?page=2#top",
      { base: "https://api.example.com:8443", path: "v1/users/" },
    ],
    ["the root", "http://localhost:3000", { base: "http://localhost:3000", path: "" }],
    [
      "a text with a variable",
      "{{baseUrl}}/users?x=1",
      { base: "", path: "{{baseUrl}}/users?x=1" },
    ],
    ["a relative text", "/users/1", { base: "", path: "users/1" }],
    ["an empty text", "", { base: "", path: "" }],
    [
      "an object with host list, path values and query",
      {
        raw: "ignored",
        protocol: "http",
        host: ["api", "example", "com"],
        path: ["users", { value: ":id" }, { type: "any" }, 7],
        query: [
          { key: "q", value: "a b&c=d" },
          { key: "ñ", value: null, disabled: true },
        ],
      },
      { base: "http://api.example.com", path: "users/:id//?q=a%20b%26c%3Dd&%C3%B1=" },
    ],
    [
      "an object with a text host and no protocol",
      { host: "{{host}}", path: ["a"], query: [] },
      { base: "https://{{host}}", path: "a" },
    ],
    [
      "an object with a text path",
      { host: ["h"], path: "/a/b" },
      { base: "https://h", path: "a/b" },
    ],
    ["an object with nothing", {}, { base: "https://", path: "" }],
  ])("%s", (_, url, parts) => {
    expect(postmanUrl(url)).toEqual(parts);
  });
});

describe("postmanBody", () => {
  it.each<[string, unknown, unknown]>([
    ["absent", undefined, null],
    [
      "raw text of any language",
      { mode: "raw", raw: "<a/>", options: { raw: { language: "xml" } } },
      { body: "<a/>", contentType: "application/json" },
    ],
    ["empty raw", { mode: "raw", raw: "" }, null],
    [
      "form data, a later key replacing an earlier one",
      {
        mode: "formdata",
        formdata: [
          { key: "a", value: "1" },
          { key: "b", value: "2", type: "text" },
          { key: "a", value: "3" },
          { key: "file", type: "file", src: "/tmp/x" },
          "not an entry",
        ],
      },
      { body: '{\n  "a": "3",\n  "b": "2"\n}', contentType: "application/json" },
    ],
    ["form data that is not a list", { mode: "formdata", formdata: {} }, null],
    ["url-encoded", { mode: "urlencoded", urlencoded: [{ key: "a", value: "1" }] }, null],
    ["a text", "raw", null],
  ])("%s", (_, body, result) => {
    expect(postmanBody(body)).toEqual(result);
  });
});

describe("importPostman", () => {
  it("makes one endpoint per request", () => {
    const endpoints = importPostman(
      collection([
        {
          name: "Create user",
          request: {
            method: "post",
            header: [
              { key: "Content-Type", value: "application/json" },
              { key: "X-Off", value: "1", disabled: true },
            ],
            url: "https://api.example.com/users",
            body: { mode: "raw", raw: '{"name":"Ana"}' },
          },
        },
        { name: "", request: { url: { raw: "x", path: ["users", "1"] } } },
        { name: "string form", request: "https://api.example.com/ignored" },
      ]),
    );
    expect(endpoints).toEqual([
      {
        method: "POST",
        path: "users",
        summary: "Create user",
        baseUrl: "https://api.example.com",
        headers: [
          { name: "Content-Type", value: "application/json" },
          { name: "X-Off", value: "1" },
        ],
        body: '{"name":"Ana"}',
        contentType: "application/json",
      },
      {
        method: "GET",
        path: "users/1",
        summary: "GET users/1",
        baseUrl: "https://",
        headers: [],
      },
      { method: "GET", path: "", summary: "string form", headers: [] },
    ]);
  });

  it.each<[string, string, string]>([
    ["text that is not JSON", "info: {name: x}", invalidJson],
    ["binary bytes", "\u0000\u00ff\u0001{", invalidJson],
    ["no item member", JSON.stringify({ info: {} }), noItems],
    ["an empty item text", JSON.stringify({ item: "" }), noItems],
    ["a JSON list", "[]", noItems],
    ["null", "null", noItems],
    ["an empty item list", collection([]), noEndpoints],
    ["folders without requests", collection([{ name: "f", item: [{ name: "g" }] }]), noEndpoints],
    [
      "headers that are not a list",
      collection([{ name: "r", request: { header: "Accept: */*" } }]),
      'Las cabeceras de "r" no son una lista de pares clave-valor',
    ],
    [
      "a header that is not a map",
      collection([{ request: { url: "/u", header: [null] } }]),
      'Las cabeceras de "GET u" no son una lista de pares clave-valor',
    ],
    [
      "deeply nested JSON",
      '{"item":' + "[".repeat(100_000) + "]".repeat(100_000) + "}",
      "Un elemento de la colección no es un objeto",
    ],
  ])("fails with a message on %s", (_, text, message) => {
    expect(() => importPostman(text)).toThrow(new Error(message));
  });
});

describe("mockApiFromPostman", () => {
  it("answers with none of the headers only a request carries", () => {
    const text = readFileSync(
      new URL("./fixtures/conduit.postman_collection.json", import.meta.url),
      "utf8",
    );
    const [current, update] = importPostman(text).map(mockApiFromPostman);
    expect(current.responseHeaders).toEqual([{ key: "Cache-Control", value: "no-cache" }]);
    expect(update.responseHeaders).toEqual([
      { key: "Content-Type", value: "application/json" },
      { key: "X-Conduit-Trace", value: "t-1" },
    ]);
  });

  it("makes a mock API answering the endpoint with its body and headers", () => {
    const api = mockApiFromPostman({
      method: "POST",
      path: "users",
      summary: "Create",
      baseUrl: "https://x.dev",
      headers: [{ name: "X-A", value: "1" }],
      body: "{}",
      contentType: "application/json",
    });
    expect(api).toEqual({
      id: expect.stringMatching(/^[0-9a-f-]{36}$/),
      name: "Create",
      methods: ["POST"],
      path: "users",
      port: expect.any(Number),
      running: false,
      serverId: null,
      statusCode: 200,
      responseBody: "{}",
      responseHeaders: [{ key: "X-A", value: "1" }],
      delayMs: 0,
      methodBodies: {},
      fields: [
        { name: "id", type: "int" },
        { name: "data", type: "string" },
      ],
      sampleData: [],
      pinned: false,
    });
  });

  it("answers an endpoint without a body with the default body and no fields", () => {
    const api = mockApiFromPostman({ method: "GET", path: "a", summary: "", headers: [] });
    expect(api).toMatchObject({
      name: "GET a",
      responseBody: '{\n  "id": 1,\n  "name": "John Doe"\n}',
      fields: [],
    });
  });
});
