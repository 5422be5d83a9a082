// What the mock screens do to one API or to the list, and the APIs GitHub
// import makes, as pure functions: the screen holds the list and applies
// these; the editors only call the screen.
import type { DiscoveredEndpoint } from "../account/discoveredEndpoint";
import type { HeaderPair } from "../shell/bridge";
import type { MethodBody, MockApi } from "./mockApis";
import { localAddress } from "../shell/paths";
import { defaultMockBody, MOCK_API_LIMIT } from "./mockApis";
import { sampleRecordsJson, type MockField, type SampleRow } from "./sampleData";

export const mockMethods = ["GET", "POST", "PUT", "PATCH", "DELETE", "UPDATE"];
export const fieldTypes = ["string", "int", "bool", "float"];

// ---- What an editor shows for one method -------------------------------

const memberOf = (api: MockApi, method: string): MethodBody | undefined =>
  Object.prototype.hasOwnProperty.call(api.methodBodies, method)
    ? api.methodBodies[method]
    : undefined;

export function statusFor(api: MockApi, method: string): number {
  return memberOf(api, method)?.statusCode ?? api.statusCode;
}

/** A member's empty body counts as present. */
export function bodyFor(api: MockApi, method: string): string {
  return memberOf(api, method)?.responseBody ?? api.responseBody;
}

export function headersFor(api: MockApi, method: string): HeaderPair[] {
  return memberOf(api, method)?.responseHeaders ?? api.responseHeaders ?? [];
}

/**
 * The server answers from records when the API has fields or rows: then the
 * configured bodies and statuses are never sent.
 */
export const servesRecords = (api: MockApi) => api.fields.length > 0 || api.sampleData.length > 0;

/**
 * How many elements GET on the collection answers: the rows, else three
 * records made from the fields, else the configured body's own elements;
 * null when that body is not a JSON array.
 */
export function servedListCount(api: MockApi): number | null {
  if (api.sampleData.length > 0) return api.sampleData.length;
  if (api.fields.length > 0) return 3;
  // The server takes the first member whose method matches ignoring case.
  const member = Object.entries(api.methodBodies).find(([m]) => m.toUpperCase() === "GET")?.[1];
  const body = (member ? member.responseBody : api.responseBody) || defaultMockBody;
  try {
    const value: unknown = JSON.parse(body);
    return Array.isArray(value) ? value.length : null;
  } catch {
    return null;
  }
}

/** The method's member, made from the API's own answer when it has none yet, with `change` applied. */
function withMember(api: MockApi, method: string, change: MethodBody): MockApi {
  const base = memberOf(api, method) ?? {
    statusCode: api.statusCode,
    responseBody: api.responseBody,
    responseHeaders: api.responseHeaders,
  };
  return { ...api, methodBodies: { ...api.methodBodies, [method]: { ...base, ...change } } };
}

export const withMethodStatus = (api: MockApi, method: string, statusCode: number) =>
  withMember(api, method, { statusCode });
export const withMethodBody = (api: MockApi, method: string, responseBody: string) =>
  withMember(api, method, { responseBody });
export const withMethodHeaders = (api: MockApi, method: string, responseHeaders: HeaderPair[]) =>
  withMember(api, method, { responseHeaders });

export function withSampleData(api: MockApi, rows: SampleRow[]): MockApi {
  return { ...api, sampleData: rows, responseBody: sampleRecordsJson(api.fields, rows) };
}

export function withCollection(api: MockApi, collection: string): MockApi {
  const next = { ...api };
  if (collection === "") delete next.collection;
  else next.collection = collection;
  return next;
}

/** The distinct non-empty group names, in list order. */
export function collectionsOf(list: MockApi[]): string[] {
  return [...new Set(list.map((a) => a.collection ?? "").filter((c) => c !== ""))];
}

// ---- The form of a new or edited API ----------------------------------

/** A whole port from 1 to 65535, blanks around it ignored; null otherwise. */
export function parsePort(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const port = Number(trimmed);
  return Number.isInteger(port) && port >= 1 && port <= 65535 ? port : null;
}

export type FormErrors = Partial<Record<"name" | "methods" | "path" | "port", string>>;

export function formErrors(
  name: string,
  methods: string[],
  path: string,
  portText: string,
): FormErrors {
  const errors: FormErrors = {};
  if (name.trim() === "") errors.name = "El nombre es obligatorio";
  if (methods.length === 0) errors.methods = "Selecciona al menos un método";
  if (path.trim() === "") errors.path = "La ruta es obligatoria";
  if (portText.trim() === "") errors.port = "El puerto es obligatorio";
  else if (parsePort(portText) === null) errors.port = "Puerto inválido (1-65535)";
  return errors;
}

export const isValidForm = (errors: FormErrors) => Object.keys(errors).length === 0;

export type NewApiInput = {
  name: string;
  methods: string[];
  path: string;
  portText: string;
  fields: MockField[];
  rows: SampleRow[];
};

export const EMPTY_API_BODY = JSON.stringify(
  { message: "api vacía", hint: "Agregá datos de ejemplo en el editor" },
  null,
  2,
);

/** The new API, or null when the form does not pass. Rows of blanks only are left out. */
export function newMockApi(input: NewApiInput, id: string): MockApi | null {
  if (!isValidForm(formErrors(input.name, input.methods, input.path, input.portText))) return null;
  const rows = input.rows.filter((row) => Object.values(row).some((v) => v.trim() !== ""));
  return {
    id,
    name: input.name.trim(),
    methods: input.methods,
    fields: input.fields,
    pinned: false,
    path: input.path.trim(),
    port: parsePort(input.portText)!,
    running: false,
    serverId: null,
    statusCode: 200,
    responseHeaders: [],
    delayMs: 0,
    methodBodies: {},
    sampleData: rows,
    responseBody: rows.length > 0 ? sampleRecordsJson(input.fields, rows) : EMPTY_API_BODY,
  };
}

export type MockApiGenerators = { uuid(): string; port(): number };

/** GitHub import's "Crear Mock API": one mock API per endpoint, not yet running. */
export function mockApisFromEndpoints(
  endpoints: DiscoveredEndpoint[],
  gen: MockApiGenerators,
): MockApi[] {
  return endpoints.map((ep) => ({
    id: gen.uuid(),
    name: ep.summary || ep.method + " " + ep.path,
    methods: [ep.method],
    path: ep.path.startsWith("/") ? ep.path.slice(1) : ep.path,
    port: gen.port(),
    running: false,
    serverId: null,
    statusCode: 200,
    responseBody: JSON.stringify({ id: 1, name: "ejemplo" }, null, 2),
    responseHeaders: [],
    delayMs: 0,
    methodBodies: {},
    fields: (ep.params ?? []).map((p) => ({ name: p.name, type: "string" })),
    sampleData: [],
    pinned: false,
  }));
}

export const isFull = (list: unknown[]) => list.length >= MOCK_API_LIMIT;

/** A stopped copy on a new random port, everything else (pin and group too) copied. */
export function duplicateOf(api: MockApi, id: string, port: number): MockApi {
  return {
    ...structuredClone(api),
    id,
    name: api.name + " (copia)",
    running: false,
    serverId: null,
    port,
  };
}

/** Applies the edit values; null when one does not pass, so edit mode stays. */
export function withEdits(
  api: MockApi,
  edits: { name: string; path: string; port: string; methods: string[] },
): MockApi | null {
  const port = parsePort(edits.port);
  if (edits.name.trim() === "" || edits.path.trim() === "" || port === null) return null;
  if (edits.methods.length === 0) return null;
  return { ...api, name: edits.name.trim(), path: edits.path.trim(), port, methods: edits.methods };
}

// ---- Export and cURL ---------------------------------------------------

export function exportFileName(name: string): string {
  // A folder separator would cut the name where the file is saved.
  return "mock-" + name.replace(/\s+/g, "-").replace(/[/\\]/g, "-").toLowerCase() + ".json";
}

/** One shell word whatever it holds: single quotes, each inner one written '\''. */
export function shellQuote(text: string): string {
  return "'" + text.replace(/'/g, "'\\''") + "'";
}

/**
 * A command that calls the API with the method's headers and, for POST and
 * UPDATE, its body. Every argument is quoted for a POSIX shell, so a name,
 * header or body can never run anything when the line is pasted.
 */
export function curlCommand(api: MockApi, method: string): string {
  const lines = ["curl -X " + shellQuote(method) + " " + shellQuote(localAddress(api))];
  for (const h of headersFor(api, method)) {
    if (h.key !== "") lines.push("  -H " + shellQuote(h.key + ": " + h.value));
  }
  const body = bodyFor(api, method);
  if (body !== "" && (method === "POST" || method === "UPDATE")) {
    lines.push("  -d " + shellQuote(body));
  }
  return lines.join(" \\\n");
}
