// The group history: a copy of every titled group (a URL node with a title and
// the nodes directly behind it), kept locally and, for a signed-in user, in
// the cloud. Entries are written as the groups change, never by the user.
import { isUrlNode, type FlowEdge, type FlowNode, type UrlNodeData } from "../records";
import { storeItem, type HistoryWriteFailure, type StoreFailure } from "./storage";

export type GroupHistoryEntry = {
  /** The URL node's id: one entry per group head. */
  id: string;
  title: string;
  url: string;
  timestamp: number;
  /** How many nodes follow the URL node in `nodes`. */
  methodCount: number;
  nodes: FlowNode[];
  edges: FlowEdge[];
};

export const HISTORY_KEY = "varqo-history";
export const GROUP_HISTORY_LIMIT = 20;

/** Copies an entry to the signed-in user's cloud history. */
export type CloudHistoryWriter = (userId: string, entry: GroupHistoryEntry) => Promise<unknown>;
/** The signed-in user's cloud history, newest first, at most 20; stored entries may hold anything. */
export type CloudHistoryLister = (userId: string) => Promise<unknown[]>;
/** Removes one entry, by its id, from the user's cloud history. */
export type CloudHistoryDeleter = (userId: string, entryId: string) => Promise<unknown>;

export function isTitledUrlNode(node: FlowNode | undefined): boolean {
  return isUrlNode(node) && typeof node.data.title === "string" && node.data.title !== "";
}

/**
 * The entry of the group headed by `urlNode`, which may carry data newer than
 * the list (an edit being merged). Targets that left the canvas are skipped.
 */
export function buildGroupHistoryEntry(
  urlNode: FlowNode,
  nodes: FlowNode[],
  edges: FlowEdge[],
  now: number = Date.now(),
): GroupHistoryEntry {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const leaving = edges.filter((e) => e.source === urlNode.id);
  const targets = leaving.flatMap((e) => {
    const target = byId.get(e.target);
    return target ? [target] : [];
  });
  const data = urlNode.data as UrlNodeData;
  return {
    id: urlNode.id,
    title: data.title ?? "",
    url: data.url ?? "",
    timestamp: now,
    methodCount: targets.length,
    nodes: [urlNode, ...targets],
    edges: leaving,
  };
}

/** The local list; anything unreadable counts as empty, and the next write replaces it. */
export function readGroupHistory(storage: Storage = localStorage): GroupHistoryEntry[] {
  try {
    const value: unknown = JSON.parse(storage.getItem(HISTORY_KEY) ?? "null");
    return Array.isArray(value) ? (value as GroupHistoryEntry[]) : [];
  } catch {
    return [];
  }
}

/**
 * Puts each entry in place of the one with its id, or first, then keeps the
 * first 20. The list is cut once, after every placement: cutting after each
 * one could drop an entry that a later placement would only have moved down.
 */
export function placeEntries(
  list: GroupHistoryEntry[],
  entries: GroupHistoryEntry[],
): GroupHistoryEntry[] {
  const placed = entries.reduce((acc, entry) => {
    const at = acc.findIndex((e) => e?.id === entry.id);
    return at >= 0 ? acc.map((e, i) => (i === at ? entry : e)) : [entry, ...acc];
  }, list);
  return placed.slice(0, GROUP_HISTORY_LIMIT);
}

export function storeGroupHistory(
  list: GroupHistoryEntry[],
  storage: Storage = localStorage,
): StoreFailure | null {
  return storeItem(HISTORY_KEY, JSON.stringify(list), storage);
}

function hasAnswers(node: unknown): boolean {
  const data = (node as { data?: Record<string, unknown> } | null)?.data;
  return !!data && typeof data === "object" && ("response" in data || "responses" in data);
}

/**
 * Characters of the answer bodies a node's data keeps: a floor on the length
 * of its JSON, read without writing megabytes of it.
 */
export function answerChars(node: unknown): number {
  if (!hasAnswers(node)) return 0;
  const { response, responses } = (node as { data: Record<string, unknown> }).data;
  const bodyOf = (r: unknown) => {
    const body = (r as { body?: unknown } | null)?.body;
    return typeof body === "string" ? body.length : 0;
  };
  return (
    bodyOf(response) + (Array.isArray(responses) ? responses.reduce((n, r) => n + bodyOf(r), 0) : 0)
  );
}

/**
 * The length of `value`'s JSON, or, when the answers its nodes keep pass
 * `limit` already, their length (too long either way; not worth writing to
 * learn by how much).
 */
export function writtenSize(value: { nodes?: unknown }, limit: number): number {
  const floor = Array.isArray(value.nodes)
    ? value.nodes.reduce((n: number, node) => n + answerChars(node), 0)
    : 0;
  return floor > limit ? floor : JSON.stringify(value).length;
}

/** The node without the answers its data keeps (the node itself when it has none). */
export function nodeWithoutAnswers(node: FlowNode): FlowNode {
  if (!hasAnswers(node)) return node;
  const {
    response: _response,
    responses: _responses,
    ...data
  } = node.data as Record<string, unknown>;
  return { ...node, data } as FlowNode;
}

/** The entry with the answers kept on its nodes left out; they come back by running again. */
function withoutAnswers(entry: GroupHistoryEntry): GroupHistoryEntry {
  return { ...entry, nodes: entry.nodes.map(nodeWithoutAnswers) };
}

// The page's store holds about five million characters in all: twenty
// entries of this size fill it. Every write rewrites the whole list, so an
// entry carrying megabytes of answers would be written again with every
// edit of any group.
export const HISTORY_ENTRY_LIMIT = 256 * 1024;

/**
 * Places the entries in the stored list and stores it. An entry larger than
 * HISTORY_ENTRY_LIMIT is kept without the answers on its nodes (they come
 * back by running the requests again). When the store still has no room,
 * answers are left out of the other entries written, from the largest down,
 * until the list fits. Only when even that does not fit is the store full,
 * and the stored list stays as it was.
 */
export function writeGroupHistoryEntries(
  entries: GroupHistoryEntry[],
  storage: Storage = localStorage,
): HistoryWriteFailure | null {
  const list = readGroupHistory(storage);
  const sized = entries.map((entry) => ({ entry, size: writtenSize(entry, HISTORY_ENTRY_LIMIT) }));
  const carriesAnswers = (e: GroupHistoryEntry) =>
    Array.isArray(e.nodes) && e.nodes.some(hasAnswers);
  const answersLeftOut: string[] = [];
  let lighter = sized.map(({ entry, size }) => {
    if (size <= HISTORY_ENTRY_LIMIT || !carriesAnswers(entry)) return entry;
    answersLeftOut.push(entry.title);
    return withoutAnswers(entry);
  });
  const outcome = () => (answersLeftOut.length > 0 ? { answersLeftOut } : null);
  const failure = storeGroupHistory(placeEntries(list, lighter), storage);
  if (failure === null) return outcome();
  if (failure !== "full") return failure;
  const heaviest = sized
    .filter(({ entry }) => lighter.includes(entry) && carriesAnswers(entry))
    .sort((a, b) => b.size - a.size)
    .map(({ entry }) => entry);
  for (const entry of heaviest) {
    lighter = lighter.map((e) => (e === entry ? withoutAnswers(e) : e));
    answersLeftOut.push(entry.title);
    const next = storeGroupHistory(placeEntries(list, lighter), storage);
    if (next === null) return outcome();
    if (next !== "full") return next;
  }
  return "full";
}

/** Writes one entry; see writeGroupHistoryEntries. */
export function writeGroupHistoryEntry(
  entry: GroupHistoryEntry,
  storage: Storage = localStorage,
): HistoryWriteFailure | null {
  return writeGroupHistoryEntries([entry], storage);
}

/** "Guardar": a fresh entry for every titled group on the canvas, stored at once. */
export function refreshGroupHistory(
  nodes: FlowNode[],
  edges: FlowEdge[],
  storage: Storage = localStorage,
): HistoryWriteFailure | null {
  const now = Date.now();
  const heads = nodes.filter(isTitledUrlNode);
  if (heads.length === 0) return storeGroupHistory(readGroupHistory(storage), storage);
  return writeGroupHistoryEntries(
    heads.map((head) => buildGroupHistoryEntry(head, nodes, edges, now)),
    storage,
  );
}

/**
 * Local write of the entries, then one cloud copy of each when a user is
 * signed in. The copies are not awaited. Answers why the local write fell
 * short, or null; the cloud copies go ahead either way.
 */
export function recordGroupEntries(
  entries: GroupHistoryEntry[],
  userId: string | null | undefined,
  cloud: CloudHistoryWriter | null,
  storage: Storage = localStorage,
): HistoryWriteFailure | null {
  const failure = writeGroupHistoryEntries(entries, storage);
  if (userId && cloud) {
    for (const entry of entries) {
      // A writer that throws at once is reported the same way as one that rejects.
      void Promise.resolve()
        .then(() => cloud(userId, entry))
        .catch((error) => console.error("[varqo] save history:", error));
    }
  }
  return failure;
}

/** The local history as the cloud copies read it. */
export const historyCloudSource = {
  read: (id: string) => readGroupHistory().find((e) => e?.id === id) ?? null,
  keys: () => readGroupHistory().flatMap((e) => (typeof e?.id === "string" ? [e.id] : [])),
  /** Deleted on another machine: this machine forgets it too. */
  drop(id: string) {
    const list = readGroupHistory();
    const rest = list.filter((e) => e?.id !== id);
    if (rest.length !== list.length) storeGroupHistory(rest);
  },
};
