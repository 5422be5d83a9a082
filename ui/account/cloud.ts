// Cloud copies of a signed-in user's group history and mock APIs: one
// document per user and key in the backend's database, readable and
// changeable by that user alone. Callers decide when to copy; nothing here
// retries or catches.
import { ID, Permission, Query, Role } from "appwrite";
import { backend, type Backend } from "./backend";
import { NO_BACKEND_TEXT } from "./session";

export const CLOUD_DATABASE_ID = "varqo_db";
export const HISTORY_COLLECTION_ID = "historial";
export const MOCK_APIS_COLLECTION_ID = "mock_apis";

/**
 * Sizes of the text attributes as a real installation sets them up (README).
 * The key attributes (`entryId`, `apiId`) and the whole-record texts (`data`,
 * `config`) must fit; `title` and `url` only label the document and are cut.
 */
export const CLOUD_TEXT_LIMITS = { key: 255, title: 1024, url: 8192, record: 1_000_000 };

const CLOUD_HISTORY_LIMIT = 20;
const CLOUD_MOCK_API_LIMIT = 20;

/** What the history copy needs of an entry; the whole entry goes into `data`. */
export type CloudHistoryEntry = {
  id: string;
  title?: string;
  url?: string;
  timestamp: number;
  methodCount: number;
};

/** An entry read back: the stored entry with `id` taken from the document. */
export type CloudHistoryRecord = { id: string } & Record<string, unknown>;

/** What the mock API copy needs of a config; the whole config goes into `config`. */
export type CloudMockApiConfig = { id: string; [key: string]: unknown };

export type HistoryDocument = {
  userId: string;
  entryId: string;
  title: string;
  url: string;
  timestamp: number;
  methodCount: number;
  data: string;
};

export type MockApiDocument = { userId: string; apiId: string; config: string };

function requireBackend(): Backend {
  if (!backend) throw new Error(NO_BACKEND_TEXT);
  return backend;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** Cut to `limit` characters, never inside a character that takes two code units. */
function clip(text: string, limit: number): string {
  if (text.length <= limit) return text;
  return Array.from(text).slice(0, limit).join("");
}

function checkKey(what: string, key: string): void {
  if (key.length > CLOUD_TEXT_LIMITS.key)
    throw new Error(
      `${what} "${clip(key, 40)}…" supera los ${CLOUD_TEXT_LIMITS.key} caracteres que admite la nube`,
    );
}

function checkRecordSize(what: string, text: string): string {
  if (text.length > CLOUD_TEXT_LIMITS.record)
    throw new Error(
      `${what} ocupa ${text.length} caracteres y la nube admite ${CLOUD_TEXT_LIMITS.record}`,
    );
  return text;
}

/**
 * The entry as compact JSON. When it does not fit, the answers kept on its
 * request nodes go (they come back by running the requests again); the flow
 * itself is never cut.
 */
function historyData(entry: CloudHistoryEntry): string {
  const whole = JSON.stringify(entry);
  if (whole.length <= CLOUD_TEXT_LIMITS.record) return whole;
  const nodes = (entry as { nodes?: unknown }).nodes;
  const lighter = Array.isArray(nodes)
    ? {
        ...entry,
        nodes: nodes.map((node) => {
          if (!isRecord(node) || !isRecord(node.data)) return node;
          const { response: _response, responses: _responses, ...data } = node.data;
          return { ...node, data };
        }),
      }
    : entry;
  return checkRecordSize("La entrada del historial", JSON.stringify(lighter));
}

export function historyDocument(userId: string, entry: CloudHistoryEntry): HistoryDocument {
  checkKey("El id de la entrada", entry.id);
  return {
    userId,
    entryId: entry.id,
    title: clip(entry.title ?? "", CLOUD_TEXT_LIMITS.title),
    url: clip(entry.url ?? "", CLOUD_TEXT_LIMITS.url),
    timestamp: entry.timestamp,
    methodCount: entry.methodCount,
    data: historyData(entry),
  };
}

export function mockApiDocument(userId: string, config: CloudMockApiConfig): MockApiDocument {
  checkKey("El id de la API", config.id);
  return {
    userId,
    apiId: config.id,
    config: checkRecordSize("La API de prueba", JSON.stringify(config)),
  };
}

/** Read, write, update and delete for the owner alone. */
export function ownerPermissions(userId: string): string[] {
  const role = Role.user(userId);
  return [
    Permission.read(role),
    Permission.write(role),
    Permission.update(role),
    Permission.delete(role),
  ];
}

// Overlapping writes of one key. Callers do not wait for their copies, and
// an update-or-create takes two requests (find, then write), so two copies of
// one key in flight together would both find nothing and both create. Each
// key therefore has one operation in flight and at most one waiting; a newer
// operation takes the waiting one's place (only the latest state matters),
// and the one it replaced settles at once as done.
type Operation = () => Promise<void>;
type Waiting = { operation: Operation; resolve(): void; reject(error: unknown): void };
const lanes = new Map<string, { waiting: Waiting | null }>();

function runLane(key: string, lane: { waiting: Waiting | null }, next: Waiting): void {
  Promise.resolve()
    .then(next.operation)
    .then(next.resolve, next.reject)
    .finally(() => {
      const waiting = lane.waiting;
      lane.waiting = null;
      if (waiting) runLane(key, lane, waiting);
      else lanes.delete(key);
    });
}

function inLane(key: string, operation: Operation): Promise<void> {
  return new Promise<void>((resolve, reject) => {
    const mine = { operation, resolve, reject };
    const lane = lanes.get(key);
    if (!lane) {
      const fresh = { waiting: null };
      lanes.set(key, fresh);
      runLane(key, fresh, mine);
      return;
    }
    lane.waiting?.resolve();
    lane.waiting = mine;
  });
}

const laneKey = (collection: string, userId: string, key: string) =>
  JSON.stringify([collection, userId, key]);

async function findDocument(
  collectionId: string,
  userId: string,
  keyAttribute: string,
  key: string,
): Promise<string | null> {
  const { databases } = requireBackend();
  const found = await databases.listDocuments({
    databaseId: CLOUD_DATABASE_ID,
    collectionId,
    queries: [Query.equal("userId", userId), Query.equal(keyAttribute, key), Query.limit(1)],
  });
  return found.documents[0]?.$id ?? null;
}

function upsertDocument(
  collectionId: string,
  userId: string,
  keyAttribute: string,
  key: string,
  data: Record<string, unknown>,
): Promise<void> {
  return inLane(laneKey(collectionId, userId, key), async () => {
    const { databases } = requireBackend();
    const existing = await findDocument(collectionId, userId, keyAttribute, key);
    if (existing) {
      // Its permissions stay as they were made.
      await databases.updateDocument({
        databaseId: CLOUD_DATABASE_ID,
        collectionId,
        documentId: existing,
        data,
      });
    } else {
      await databases.createDocument({
        databaseId: CLOUD_DATABASE_ID,
        collectionId,
        documentId: ID.unique(),
        data,
        permissions: ownerPermissions(userId),
      });
    }
  });
}

function deleteDocument(
  collectionId: string,
  userId: string,
  keyAttribute: string,
  key: string,
): Promise<void> {
  return inLane(laneKey(collectionId, userId, key), async () => {
    const existing = await findDocument(collectionId, userId, keyAttribute, key);
    if (!existing) return;
    await requireBackend().databases.deleteDocument({
      databaseId: CLOUD_DATABASE_ID,
      collectionId,
      documentId: existing,
    });
  });
}

/**
 * Parses one stored text. A damaged one is logged and left out, so that it
 * does not hide the user's other documents; `absent` stands for a text that
 * is not there at all.
 */
function parseStored(
  text: unknown,
  what: string,
  key: unknown,
  absent: Record<string, unknown> | null,
): Record<string, unknown> | null {
  if (typeof text !== "string") {
    if (!absent)
      console.error(`[varqo] ${what} ${String(key)} en la nube no tiene datos; se omite`);
    return absent;
  }
  try {
    const value: unknown = JSON.parse(text);
    if (isRecord(value)) return value;
    console.error(`[varqo] ${what} ${String(key)} en la nube no es un objeto; se omite`);
  } catch (error) {
    console.error(`[varqo] ${what} ${String(key)} en la nube está dañado; se omite:`, error);
  }
  return null;
}

/** The user's newest 20 history entries, newest first. */
export async function listCloudHistory(userId: string): Promise<CloudHistoryRecord[]> {
  const { databases } = requireBackend();
  const { documents } = await databases.listDocuments({
    databaseId: CLOUD_DATABASE_ID,
    collectionId: HISTORY_COLLECTION_ID,
    queries: [
      Query.equal("userId", userId),
      Query.orderDesc("timestamp"),
      Query.limit(CLOUD_HISTORY_LIMIT),
    ],
  });
  return documents.flatMap((doc) => {
    const entry = parseStored(doc.data, "La entrada del historial", doc.entryId, {});
    return entry ? [{ ...entry, id: doc.entryId as string }] : [];
  });
}

export function upsertCloudHistory(userId: string, entry: CloudHistoryEntry): Promise<void> {
  // Built at once: an entry that cannot go to the cloud fails this call, and
  // later changes to the caller's objects do not leak into the copy.
  let document: HistoryDocument;
  try {
    document = historyDocument(userId, entry);
  } catch (error) {
    return Promise.reject(error);
  }
  return upsertDocument(HISTORY_COLLECTION_ID, userId, "entryId", entry.id, document);
}

export function deleteCloudHistory(userId: string, entryId: string): Promise<void> {
  return deleteDocument(HISTORY_COLLECTION_ID, userId, "entryId", entryId);
}

/** The user's mock API configs as stored, at most 20, in the backend's own order. */
export async function listCloudMockApis(userId: string): Promise<Record<string, unknown>[]> {
  const { databases } = requireBackend();
  const { documents } = await databases.listDocuments({
    databaseId: CLOUD_DATABASE_ID,
    collectionId: MOCK_APIS_COLLECTION_ID,
    queries: [Query.equal("userId", userId), Query.limit(CLOUD_MOCK_API_LIMIT)],
  });
  return documents.flatMap((doc) => {
    const config = parseStored(doc.config, "La API de prueba", doc.apiId, null);
    return config ? [config] : [];
  });
}

export function upsertCloudMockApi(userId: string, config: CloudMockApiConfig): Promise<void> {
  let document: MockApiDocument;
  try {
    document = mockApiDocument(userId, config);
  } catch (error) {
    return Promise.reject(error);
  }
  return upsertDocument(MOCK_APIS_COLLECTION_ID, userId, "apiId", config.id, document);
}

export function deleteCloudMockApi(userId: string, apiId: string): Promise<void> {
  return deleteDocument(MOCK_APIS_COLLECTION_ID, userId, "apiId", apiId);
}
