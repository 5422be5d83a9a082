// Endpoints of an OpenAPI or Swagger document found in a repository, with an
// example request body built from each operation's JSON schema.
import { writtenBytes } from "../../shell/jsonSize";
import { parseMiniYaml } from "../../shell/yaml";
import type { DiscoveredEndpoint } from "../discoveredEndpoint";
import { trimTrailingSlashes } from "./githubApi";

const OPERATION_KEYS = new Set(["get", "post", "put", "patch", "delete"]);
const MAX_DEPTH = 6;

/**
 * Work allowed for examples: each schema visited and each property costs one.
 * An operation past its share gets no example body, and so does every
 * operation after the document's share is spent: references that fan out
 * (a schema of 50 properties, each a reference to the next such schema)
 * would otherwise build billions of values on the page's only thread.
 */
export const EXAMPLE_WORK_LIMIT = { operation: 100_000, document: 1_000_000 };

/**
 * Characters the example bodies of one document may write (indented, as
 * they are written): a small multiple of the document, never less than the
 * floor. One large `example` shared by many operations through references
 * is cheap to visit but written out once per operation, and a deep one
 * writes its indentation on every line; past the budget operations get no
 * example body.
 */
export const EXAMPLE_BYTES = { floor: 8 * 1024 * 1024, perDocumentByte: 4 };
const EXAMPLE_MAX_DEPTH = 1_000;

type Json = Record<string, unknown>;

const isObject = (v: unknown): v is Json => typeof v === "object" && v !== null;

class OutOfWork extends Error {}

type Budget = { left: number };
type DocumentBudget = Budget & { bytes: number };

/** The target of a "#/..." reference, or undefined. */
function resolveRef(ref: unknown, document: unknown): unknown {
  if (typeof ref !== "string" || !ref.startsWith("#/")) return undefined;
  let at: unknown = document;
  for (const raw of ref.slice(2).split("/")) {
    const piece = raw.replace(/~1/g, "/").replace(/~0/g, "~");
    if (!isObject(at) || !Object.prototype.hasOwnProperty.call(at, piece)) return undefined;
    at = at[piece];
  }
  return at;
}

function propertyExample(
  name: string,
  prop: unknown,
  document: unknown,
  depth: number,
  budget: Budget,
) {
  if (--budget.left < 0) throw new OutOfWork();
  if (!isObject(prop)) return { keep: false, value: undefined };
  if (prop.example !== undefined) return { keep: true, value: prop.example };
  if (prop.default !== undefined) return { keep: true, value: prop.default };
  const type = prop.type;
  if (type === "string" || type === undefined) return { keep: true, value: name };
  if (type === "integer" || type === "number") return { keep: true, value: 1 };
  if (type === "boolean") return { keep: true, value: true };
  if (type === "object" || prop.properties !== undefined) {
    const value = walk(prop, document, depth + 1, budget);
    return { keep: Boolean(value), value };
  }
  if (type === "array") return { keep: true, value: arrayExample(prop, document, depth, budget) };
  return { keep: false, value: undefined };
}

function arrayExample(schema: Json, document: unknown, depth: number, budget: Budget): unknown[] {
  if (schema.items === undefined) return [];
  const item = walk(schema.items, document, depth + 1, budget);
  return item ? [item] : [];
}

function walk(schema: unknown, document: unknown, depth: number, budget: Budget): unknown {
  if (--budget.left < 0) throw new OutOfWork();
  if (depth > MAX_DEPTH || !isObject(schema)) return null;
  if (schema.$ref !== undefined) {
    const target = resolveRef(schema.$ref, document);
    return target === undefined ? null : walk(target, document, depth + 1, budget);
  }
  if (schema.example !== undefined) return schema.example;
  if (schema.default !== undefined) return schema.default;
  if (schema.type === "object" || schema.properties !== undefined) {
    const out: Json = {};
    if (isObject(schema.properties)) {
      for (const [name, prop] of Object.entries(schema.properties)) {
        const { keep, value } = propertyExample(name, prop, document, depth, budget);
        if (keep) out[name] = value;
      }
    }
    return out;
  }
  if (schema.type === "array") return arrayExample(schema, document, depth, budget);
  return Array.isArray(schema.enum) && schema.enum.length > 0 ? schema.enum[0] : null;
}

/** An example value for a schema (null when it has none); depth starts at 0. */
export function exampleFromSchema(
  schema: unknown,
  document: unknown,
  depth = 0,
  budget: Budget = { left: EXAMPLE_WORK_LIMIT.operation },
): unknown {
  try {
    return walk(schema, document, depth, budget);
  } catch (error) {
    if (error instanceof OutOfWork) return null;
    throw error;
  }
}

/**
 * A server address with each "{name}" that the server's variables give a
 * default for filled in ("{scheme}://api.example.com/{version}"); a name
 * without a default stays as written.
 */
function filledServerUrl(url: string, variables: unknown): string {
  if (!isObject(variables)) return url;
  return url.replace(/\{([^{}]*)\}/g, (written, name: string) => {
    const variable = Object.prototype.hasOwnProperty.call(variables, name)
      ? variables[name]
      : undefined;
    const value = isObject(variable) ? variable.default : undefined;
    return typeof value === "string" || typeof value === "number" ? String(value) : written;
  });
}

function baseAddress(doc: Json): string | undefined {
  if (Array.isArray(doc.servers) && doc.servers.length > 0) {
    const server = doc.servers[0] as Json | null;
    const url = server?.url;
    if (typeof url !== "string") throw new Error("server without url");
    return trimTrailingSlashes(filledServerUrl(url, server?.variables));
  }
  if (doc.host !== undefined && doc.host !== null) {
    const scheme = Array.isArray(doc.schemes) && doc.schemes.length > 0 ? doc.schemes[0] : "https";
    return trimTrailingSlashes(
      String(scheme) + "://" + String(doc.host) + String(doc.basePath ?? ""),
    );
  }
  return undefined;
}

const text = (v: unknown) => (v === undefined || v === null ? "" : String(v));

/** References one inside another followed before giving up on a shared object. */
const MAX_SHARED_REFS = 8;

/**
 * An object written once under components and referred to (a parameter, a
 * request body) as the reference finds it; anything else as it stands.
 */
function sharedObject(value: unknown, doc: unknown): unknown {
  let at = value;
  for (let i = 0; i < MAX_SHARED_REFS && isObject(at) && at.$ref !== undefined; i++) {
    at = resolveRef(at.$ref, doc);
  }
  return isObject(at) && at.$ref !== undefined ? undefined : at;
}

function operationEndpoint(
  method: string,
  path: string,
  op: Json,
  doc: Json,
  baseUrl: string | undefined,
  documentBudget: DocumentBudget,
): DiscoveredEndpoint {
  const params: NonNullable<DiscoveredEndpoint["params"]> = [];
  const headers: NonNullable<DiscoveredEndpoint["headers"]> = [];
  for (const listed of Array.isArray(op.parameters) ? op.parameters : []) {
    const p = sharedObject(listed, doc);
    if (!isObject(p) || typeof p.name !== "string") continue;
    const schema = isObject(p.schema) ? p.schema : {};
    params.push({
      name: p.name,
      type: typeof schema.type === "string" ? schema.type : "string",
      required: p.required === true,
      in: typeof p.in === "string" ? p.in : "path",
    });
    if (p.in === "header")
      headers.push({ name: p.name, value: text(schema.default ?? schema.example) });
  }

  const endpoint: DiscoveredEndpoint = {
    method: method.toUpperCase(),
    path,
    summary: text(op.summary),
  };
  if (op.description !== undefined) endpoint.description = text(op.description);
  if (baseUrl !== undefined) endpoint.baseUrl = baseUrl;
  if (params.length) endpoint.params = params;
  if (headers.length) endpoint.headers = headers;

  const requestBody = sharedObject(op.requestBody, doc);
  const content = isObject(requestBody) ? requestBody.content : undefined;
  const json = isObject(content) ? content["application/json"] : undefined;
  if (isObject(json) && json.schema !== undefined && json.schema !== null) {
    const budget = { left: Math.min(documentBudget.left, EXAMPLE_WORK_LIMIT.operation) };
    const allowed = budget.left;
    const example = exampleFromSchema(json.schema, doc, 0, budget);
    documentBudget.left -= allowed - Math.max(budget.left, 0);
    // Measured before it is written: the text itself may be what is too large.
    const bytes = example ? writtenBytes(example, documentBudget.bytes, EXAMPLE_MAX_DEPTH) : 0;
    if (example && bytes !== Infinity) {
      documentBudget.bytes -= bytes;
      endpoint.body = JSON.stringify(example, null, 2);
    }
    endpoint.contentType = "application/json";
  }
  return endpoint;
}

/** The endpoints and base address of a document; any failure gives none. */
export function parseOpenApiEndpoints(
  source: string,
  isJson: boolean,
): { endpoints: DiscoveredEndpoint[]; baseUrl?: string } {
  try {
    const doc: unknown = isJson ? JSON.parse(source) : parseMiniYaml(source);
    if (!isObject(doc)) return { endpoints: [] };
    const baseUrl = baseAddress(doc);
    const endpoints: DiscoveredEndpoint[] = [];
    const budget: DocumentBudget = {
      left: EXAMPLE_WORK_LIMIT.document,
      bytes: Math.max(EXAMPLE_BYTES.floor, EXAMPLE_BYTES.perDocumentByte * source.length),
    };
    if (isObject(doc.paths)) {
      for (const [path, item] of Object.entries(doc.paths)) {
        if (!isObject(item)) continue;
        for (const [key, op] of Object.entries(item)) {
          if (!OPERATION_KEYS.has(key)) continue;
          endpoints.push(
            operationEndpoint(key, path, isObject(op) ? op : {}, doc, baseUrl, budget),
          );
        }
      }
    }
    return { endpoints, baseUrl };
  } catch {
    return { endpoints: [] };
  }
}
