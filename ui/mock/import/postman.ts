// Postman collections (the JSON that Postman exports), turned into one
// endpoint per request.
import { generateUuid, randomPort } from "../../shell/ids";
import { defaultMockBody, type MockApi } from "../mockApis";
import { writtenSize } from "../../shell/jsonSize";
import { fail, isMap, member, setMember, textOf, type JsonMap } from "./values";

export type PostmanEndpoint = {
  method: string;
  path: string;
  summary: string;
  baseUrl?: string;
  headers: { name: string; value: string }[];
  body?: string;
  contentType?: string;
};

export type PostmanRequestItem = { name: string; request: unknown };

export const POSTMAN_INVALID_JSON = "JSON inválido";
export const POSTMAN_NO_ITEMS = "No se encontraron items en la colección";
export const POSTMAN_NO_ENDPOINTS = "No se encontraron endpoints en la colección";

/** Size allowed to a form body written as JSON, in values and levels. */
const FORM_BODY_MAX_VALUES = 1_000_000;
const FORM_BODY_MAX_DEPTH = 1_000;

/**
 * The requests of an item tree, depth first: a folder's own request before
 * its children. Walked with a stack of its own, so a collection nested
 * thousands of levels deep cannot exhaust the call stack.
 */
export function flattenPostmanItems(items: unknown): PostmanRequestItem[] {
  const requests: PostmanRequestItem[] = [];
  const stack: { items: unknown[]; next: number }[] = [{ items: listOfItems(items), next: 0 }];
  while (stack.length > 0) {
    const top = stack[stack.length - 1];
    if (top.next >= top.items.length) {
      stack.pop();
      continue;
    }
    const item = top.items[top.next++];
    if (!isMap(item)) fail("Un elemento de la colección no es un objeto");
    const request = member(item, "request");
    if (request) requests.push({ name: textOf(member(item, "name")), request });
    const children = member(item, "item");
    if (children) stack.push({ items: listOfItems(children), next: 0 });
  }
  return requests;
}

function listOfItems(items: unknown): unknown[] {
  if (!Array.isArray(items)) fail('Un campo "item" de la colección no es una lista');
  return items;
}

/**
 * Base address and path of a request URL. A text is read as an absolute
 * URL; one that is not (such as "{{baseUrl}}/users") is all path. An object
 * is put together from its parts, and its path keeps the query.
 */
export function postmanUrl(url: unknown): { base: string; path: string } {
  if (isMap(url)) {
    const host = member(url, "host");
    const base =
      (textOf(member(url, "protocol")) || "https") +
      "://" +
      (Array.isArray(host) ? host.map(textOf).join(".") : textOf(host));
    const rawPath = member(url, "path");
    const segments = Array.isArray(rawPath) ? rawPath : [textOf(rawPath).replace(/^\//, "")];
    let path = segments
      .map((s) => (typeof s === "string" ? s : isMap(s) ? textOf(s.value) : ""))
      .join("/");
    const query = member(url, "query");
    if (Array.isArray(query) && query.length > 0) {
      path +=
        "?" +
        query
          .map(
            (q) =>
              encodeURIComponent(textOf(member(q, "key"))) +
              "=" +
              encodeURIComponent(textOf(member(q, "value"))),
          )
          .join("&");
    }
    return { base, path };
  }
  const text = textOf(url);
  try {
    const parsed = new URL(text);
    return { base: parsed.protocol + "//" + parsed.host, path: parsed.pathname.replace(/^\//, "") };
  } catch {
    return { base: "", path: text.replace(/^\//, "") };
  }
}

/** A raw body as written, or a form's fields as a JSON object; none for other kinds. */
export function postmanBody(body: unknown): { body: string; contentType: string } | null {
  const mode = member(body, "mode");
  const raw = member(body, "raw");
  if (mode === "raw" && typeof raw === "string" && raw !== "") {
    return { body: raw, contentType: "application/json" };
  }
  const form = member(body, "formdata");
  if (mode === "formdata" && Array.isArray(form)) {
    const fields: JsonMap = {};
    for (const entry of form) {
      if (isMap(entry)) setMember(fields, textOf(entry.key), member(entry, "value"));
    }
    if (writtenSize(fields, FORM_BODY_MAX_VALUES, FORM_BODY_MAX_DEPTH) === Infinity) {
      fail("El formulario de una petición es demasiado grande para importarlo");
    }
    return { body: JSON.stringify(fields, null, 2), contentType: "application/json" };
  }
  return null;
}

function postmanHeaders(headers: unknown, requestName: string): PostmanEndpoint["headers"] {
  if (headers === undefined || headers === null) return [];
  if (!Array.isArray(headers) || !headers.every(isMap)) {
    fail('Las cabeceras de "' + requestName + '" no son una lista de pares clave-valor');
  }
  return headers.map((h) => ({ name: textOf(h.key), value: textOf(h.value) }));
}

/** The endpoints of a collection's requests, in collection order. */
export function importPostman(text: string): PostmanEndpoint[] {
  let collection: unknown;
  try {
    collection = JSON.parse(text);
  } catch {
    fail(POSTMAN_INVALID_JSON);
  }
  const items = member(collection, "item");
  if (!items) fail(POSTMAN_NO_ITEMS);
  const requests = flattenPostmanItems(items);
  if (requests.length === 0) fail(POSTMAN_NO_ENDPOINTS);
  return requests.map(({ name, request }) => {
    const method = (textOf(member(request, "method")) || "GET").toUpperCase();
    const { base, path } = postmanUrl(member(request, "url") ?? "");
    const body = postmanBody(member(request, "body"));
    const endpoint: PostmanEndpoint = {
      method,
      path,
      summary: name !== "" ? name : method + " " + path,
      headers: postmanHeaders(member(request, "header"), name || method + " " + path),
    };
    if (base !== "") endpoint.baseUrl = base;
    if (body) {
      endpoint.body = body.body;
      endpoint.contentType = body.contentType;
    }
    return endpoint;
  });
}

/**
 * Headers that only a request carries: credentials, what the client accepts
 * and prefers, who it is, and what the connection or the body's length
 * says, which the server works out for itself. A mock that answered with
 * them would hand the collection's own token or cookie back to every caller.
 */
const requestOnlyHeaders = new Set([
  "authorization",
  "proxy-authorization",
  "cookie",
  "accept",
  "accept-charset",
  "accept-encoding",
  "accept-language",
  "user-agent",
  "host",
  "content-length",
  "transfer-encoding",
  "connection",
  "keep-alive",
  "te",
  "upgrade",
  "expect",
  "referer",
  "origin",
  "if-match",
  "if-none-match",
  "if-modified-since",
  "if-unmodified-since",
  "if-range",
  "range",
  "max-forwards",
  "upgrade-insecure-requests",
  "x-requested-with",
  "dnt",
]);

const isRequestOnly = (name: string) => {
  const key = name.trim().toLowerCase();
  return requestOnlyHeaders.has(key) || key.startsWith("sec-");
};

/**
 * A new mock API answering one endpoint of a collection, with the request's
 * headers that can also describe an answer (its content type, for one).
 */
export function mockApiFromPostman(endpoint: PostmanEndpoint): MockApi {
  return {
    id: generateUuid(),
    name: endpoint.summary || endpoint.method + " " + endpoint.path,
    methods: [endpoint.method],
    path: endpoint.path,
    port: randomPort(),
    running: false,
    serverId: null,
    statusCode: 200,
    responseBody: endpoint.body || defaultMockBody,
    responseHeaders: endpoint.headers
      .filter((h) => !isRequestOnly(h.name))
      .map((h) => ({ key: h.name, value: h.value })),
    delayMs: 0,
    methodBodies: {},
    fields:
      endpoint.body !== undefined
        ? [
            { name: "id", type: "int" },
            { name: "data", type: "string" },
          ]
        : [],
    sampleData: [],
    pinned: false,
  };
}
