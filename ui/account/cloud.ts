// Cloud copies of a signed-in user's group history and mock APIs: one
// document per user and key in the backend's database, readable and
// changeable by that user alone. Callers decide when to copy; nothing here
// retries or catches.
import { ID, Permission, Query, Role, type Models } from "appwrite";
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

/** The two kinds of cloud record, each in a collection of its own under its own key attribute. */
export type CloudKind = "history" | "mockApi";

const COLLECTIONS: Record<CloudKind, { id: string; key: string; limit: number }> = {
  history: { id: HISTORY_COLLECTION_ID, key: "entryId", limit: CLOUD_HISTORY_LIMIT },
  mockApi: { id: MOCK_APIS_COLLECTION_ID, key: "apiId", limit: CLOUD_MOCK_API_LIMIT },
};

const PERMISSION = /^[a-z]+\("([^"]+)"\)$/;

/**
 * Whether the document is the user's own: every permission it carries names
 * that user and no one else. The `userId` attribute proves nothing: any user
 * may write any text there, and grant "any" read access to what they wrote.
 * Permissions, on the other hand, can only name roles their writer has.
 */
export function ownedBy(document: { $permissions?: unknown }, userId: string): boolean {
  const permissions = document.$permissions;
  if (!Array.isArray(permissions) || permissions.length === 0) return false;
  const role = `user:${userId}`;
  return permissions.every(
    (text) => typeof text === "string" && PERMISSION.exec(text)?.[1] === role,
  );
}

// Pages of the lists: another user may plant documents under this user's
// id, so the user's own are sought among more than the few the page needs,
// up to a bound.
const PAGE = 100;
const MAX_PAGES = 10;

type StoredDocument = Models.Document & Record<string, unknown>;

/** The user's own documents under one key, oldest first. */
async function findOwned(kind: CloudKind, userId: string, key: string): Promise<string[]> {
  const { databases } = requireBackend();
  const { id, key: keyAttribute } = COLLECTIONS[kind];
  const found = await databases.listDocuments({
    databaseId: CLOUD_DATABASE_ID,
    collectionId: id,
    queries: [Query.equal("userId", userId), Query.equal(keyAttribute, key), Query.limit(PAGE)],
  });
  return found.documents.filter((doc) => ownedBy(doc, userId)).map((doc) => doc.$id);
}

/** What a write found: a document to update, none (so one was made), or none where one had been. */
export type WriteOutcome = "updated" | "created" | "gone";

/**
 * Updates the user's document under the key, or makes one. `wasThere` tells
 * whether this machine knows the document existed: when it is gone, it was
 * deleted elsewhere, and the write answers "gone" instead of bringing it back.
 * Two installations that both made one at once leave two: the later goes.
 */
export async function writeCloudRecord(
  kind: CloudKind,
  userId: string,
  key: string,
  data: Record<string, unknown>,
  wasThere: () => boolean = () => false,
): Promise<WriteOutcome> {
  const { databases } = requireBackend();
  const collectionId = COLLECTIONS[kind].id;
  const [existing, ...doubles] = await findOwned(kind, userId, key);
  if (existing) {
    // Its permissions stay as they were made.
    await databases.updateDocument({
      databaseId: CLOUD_DATABASE_ID,
      collectionId,
      documentId: existing,
      data,
    });
    for (const documentId of doubles)
      await databases.deleteDocument({ databaseId: CLOUD_DATABASE_ID, collectionId, documentId });
    return "updated";
  }
  if (wasThere()) return "gone";
  await databases.createDocument({
    databaseId: CLOUD_DATABASE_ID,
    collectionId,
    documentId: ID.unique(),
    data,
    permissions: ownerPermissions(userId),
  });
  return "created";
}

/** Deletes the user's documents under the key; none is no error. */
export async function removeCloudRecord(kind: CloudKind, userId: string, key: string) {
  const { databases } = requireBackend();
  const collectionId = COLLECTIONS[kind].id;
  for (const documentId of await findOwned(kind, userId, key))
    await databases.deleteDocument({ databaseId: CLOUD_DATABASE_ID, collectionId, documentId });
}

/**
 * The user's own documents of one kind: at most the kind's limit, one per
 * key; `keys` holds every key seen, and `complete` says whether that was
 * every document the user has (so a known key missing from it is deleted).
 * History comes newest first and stops once the limit is reached; mock APIs
 * are few and are all looked at.
 */
export type CloudListing = { documents: StoredDocument[]; keys: Set<string>; complete: boolean };

export async function listCloudRecords(kind: CloudKind, userId: string): Promise<CloudListing> {
  const { databases } = requireBackend();
  const { id, key: keyAttribute, limit } = COLLECTIONS[kind];
  const order = kind === "history" ? [Query.orderDesc("timestamp")] : [];
  const documents: StoredDocument[] = [];
  const keys = new Set<string>();
  for (let page = 0; page < MAX_PAGES; page++) {
    const { documents: batch } = await databases.listDocuments({
      databaseId: CLOUD_DATABASE_ID,
      collectionId: id,
      queries: [
        Query.equal("userId", userId),
        ...order,
        Query.limit(PAGE),
        Query.offset(page * PAGE),
      ],
    });
    for (const doc of batch as StoredDocument[]) {
      const key = doc[keyAttribute];
      if (!ownedBy(doc, userId) || typeof key !== "string" || keys.has(key)) continue;
      keys.add(key);
      if (documents.length < limit) documents.push(doc);
    }
    if (batch.length < PAGE) return { documents, keys, complete: true };
    if (kind === "history" && documents.length >= limit) break;
  }
  return { documents, keys, complete: false };
}

// Overlapping writes of one key through the functions below. Their callers
// need not wait, and an update-or-create takes two requests (find, then
// write), so two copies of one key in flight together would both find
// nothing and both create. Each key therefore has one operation in flight
// and at most one waiting; a newer operation takes the waiting one's place
// (only the latest state matters), and the one it replaced settles at once.
type Operation = () => Promise<unknown>;
type Waiting = { operation: Operation; resolve(): void; reject(error: unknown): void };
const lanes = new Map<string, { waiting: Waiting | null }>();

function runLane(key: string, lane: { waiting: Waiting | null }, next: Waiting): void {
  Promise.resolve()
    .then(next.operation)
    .then(() => next.resolve(), next.reject)
    .finally(() => {
      const waiting = lane.waiting;
      lane.waiting = null;
      if (waiting) runLane(key, lane, waiting);
      else lanes.delete(key);
    });
}

function inLane(kind: CloudKind, userId: string, key: string, operation: Operation): Promise<void> {
  const laneKey = JSON.stringify([kind, userId, key]);
  return new Promise<void>((resolve, reject) => {
    const mine = { operation, resolve, reject };
    const lane = lanes.get(laneKey);
    if (!lane) {
      const fresh = { waiting: null };
      lanes.set(laneKey, fresh);
      runLane(laneKey, fresh, mine);
      return;
    }
    lane.waiting?.resolve();
    lane.waiting = mine;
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

/** History entries of listed documents: `data` parsed, `id` from the document. */
export function historyEntriesOf(documents: StoredDocument[]): CloudHistoryRecord[] {
  return documents.flatMap((doc) => {
    const entry = parseStored(doc.data, "La entrada del historial", doc.entryId, {});
    return entry ? [{ ...entry, id: doc.entryId as string }] : [];
  });
}

/** Mock API configs of listed documents, as stored. */
export function mockApiConfigsOf(documents: StoredDocument[]): Record<string, unknown>[] {
  return documents.flatMap((doc) => {
    const config = parseStored(doc.config, "La API de prueba", doc.apiId, null);
    return config ? [config] : [];
  });
}

/** The user's newest 20 history entries, newest first. */
export async function listCloudHistory(userId: string): Promise<CloudHistoryRecord[]> {
  return historyEntriesOf((await listCloudRecords("history", userId)).documents);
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
  return inLane("history", userId, entry.id, () =>
    writeCloudRecord("history", userId, entry.id, document),
  );
}

export function deleteCloudHistory(userId: string, entryId: string): Promise<void> {
  return inLane("history", userId, entryId, () => removeCloudRecord("history", userId, entryId));
}

/** The user's mock API configs as stored, at most 20, in the backend's own order. */
export async function listCloudMockApis(userId: string): Promise<Record<string, unknown>[]> {
  return mockApiConfigsOf((await listCloudRecords("mockApi", userId)).documents);
}

export function upsertCloudMockApi(userId: string, config: CloudMockApiConfig): Promise<void> {
  let document: MockApiDocument;
  try {
    document = mockApiDocument(userId, config);
  } catch (error) {
    return Promise.reject(error);
  }
  return inLane("mockApi", userId, config.id, () =>
    writeCloudRecord("mockApi", userId, config.id, document),
  );
}

export function deleteCloudMockApi(userId: string, apiId: string): Promise<void> {
  return inLane("mockApi", userId, apiId, () => removeCloudRecord("mockApi", userId, apiId));
}
