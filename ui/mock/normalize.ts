// Stored and cloud copies of mock APIs come from older versions, other
// installations and hand edits: each record is rebuilt from the known keys,
// with a safe value wherever one is missing or of the wrong kind.
import { isHeaderPair, type HeaderPair } from "../shell/bridge";
import type { MethodBody, MockApi } from "./mockApis";
import { emptyRecord } from "./sampleData";

type Loose = Record<string, unknown>;

const isObject = (v: unknown): v is Loose =>
  typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown, fallback: string) => (typeof v === "string" ? v : fallback);
const whole = (v: unknown, fallback: number) => (Number.isInteger(v) ? (v as number) : fallback);

function methodsOf(record: Loose): string[] {
  if (Array.isArray(record.methods)) return record.methods.filter((m) => typeof m === "string");
  if (typeof record.method === "string" && record.method !== "") return [record.method];
  return ["GET"];
}

function fieldOf(entry: unknown): MockApi["fields"][number] | null {
  if (typeof entry === "string") return { name: entry, type: "string" };
  if (!isObject(entry)) return null;
  const field: MockApi["fields"][number] = {
    name: text(entry.name, ""),
    type: text(entry.type, "string"),
  };
  // A value of another kind would make the server refuse the whole start.
  if (entry.value !== undefined && entry.value !== null) field.value = cellOf(entry.value);
  if (Number.isInteger(entry.maxLength)) field.maxLength = entry.maxLength as number;
  return field;
}

// A server takes only texts in its rows; a number or flag keeps its written form.
function cellOf(v: unknown): string {
  if (typeof v === "string") return v;
  if (v === null || v === undefined) return "";
  return typeof v === "object" ? JSON.stringify(v) : String(v);
}

function rowOf(row: unknown): Record<string, string> | null {
  if (!isObject(row)) return null;
  const out = emptyRecord<string>();
  for (const [k, v] of Object.entries(row)) out[k] = cellOf(v);
  return out;
}

function headersOf(v: unknown): HeaderPair[] {
  return Array.isArray(v) ? v.filter(isHeaderPair) : [];
}

function methodBodiesOf(v: unknown): Record<string, MethodBody> {
  if (!isObject(v)) return {};
  const out = emptyRecord<MethodBody>();
  for (const [method, member] of Object.entries(v)) {
    if (!isObject(member)) continue;
    const body: MethodBody = {};
    if (Number.isInteger(member.statusCode)) body.statusCode = member.statusCode as number;
    if (typeof member.responseBody === "string") body.responseBody = member.responseBody;
    if (Array.isArray(member.responseHeaders)) {
      body.responseHeaders = headersOf(member.responseHeaders);
    }
    out[method] = body;
  }
  return out;
}

function normalizeOne(entry: unknown): MockApi {
  const r: Loose = isObject(entry) ? entry : {};
  const api: MockApi = {
    id: text(r.id, ""),
    name: text(r.name, "Sin nombre"),
    methods: methodsOf(r),
    path: text(r.path, ""),
    port: whole(r.port, 0),
    running:
      typeof r.running === "boolean"
        ? r.running
        : typeof r.isRunning === "boolean"
          ? r.isRunning
          : false,
    serverId: typeof r.serverId === "string" ? r.serverId : null,
    statusCode: whole(r.statusCode, 200),
    responseBody: text(r.responseBody, ""),
    responseHeaders: headersOf(r.responseHeaders),
    delayMs: whole(r.delayMs, 0),
    methodBodies: methodBodiesOf(r.methodBodies),
    fields: Array.isArray(r.fields)
      ? r.fields.map(fieldOf).filter((f): f is NonNullable<typeof f> => f !== null)
      : [],
    sampleData: Array.isArray(r.sampleData)
      ? r.sampleData.map(rowOf).filter((row): row is Record<string, string> => row !== null)
      : [],
    pinned: typeof r.pinned === "boolean" ? r.pinned : false,
  };
  if (typeof r.collection === "string" && r.collection !== "") api.collection = r.collection;
  return api;
}

/** One normalised record per stored record, in order; a list that is not one gives []. */
export function normalizeMockApis(list: unknown): MockApi[] {
  return Array.isArray(list) ? list.map(normalizeOne) : [];
}

/**
 * The cloud list joined with the local one. The cloud holds the definitions
 * another installation may have changed, so its records come first and win;
 * what only this machine knows stays: the run state of its servers (an API
 * this machine has not started is stopped here, whatever another machine
 * runs), the sidebar group (never copied), and every API the cloud does not
 * have yet.
 */
export function mergeCloudMockApis(local: MockApi[], cloud: MockApi[]): MockApi[] {
  const byId = new Map(local.map((api) => [api.id, api]));
  const merged = cloud.map((remote) => {
    const mine = byId.get(remote.id);
    if (!mine) return { ...remote, running: false, serverId: null };
    const joined: MockApi = {
      ...remote,
      running: mine.running,
      serverId: mine.serverId,
      port: mine.running ? mine.port : remote.port,
    };
    delete joined.collection;
    if (mine.collection !== undefined) joined.collection = mine.collection;
    return joined;
  });
  const inCloud = new Set(cloud.map((api) => api.id));
  return [...merged, ...local.filter((api) => !inCloud.has(api.id))];
}
