// The group history: a copy of every titled group (a URL node with a title and
// the nodes directly behind it), kept locally and, for a signed-in user, in
// the cloud. Entries are written as the groups change, never by the user.
import { isUrlNode, type FlowEdge, type FlowNode, type UrlNodeData } from "../records";
import { storeItem, type StoreFailure } from "./storage";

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

/** The list with a fresh entry for every titled group head, in node order. */
export function refreshedHistory(
  list: GroupHistoryEntry[],
  nodes: FlowNode[],
  edges: FlowEdge[],
  now: number = Date.now(),
): GroupHistoryEntry[] {
  const heads = nodes.filter(isTitledUrlNode);
  return placeEntries(
    list,
    heads.map((head) => buildGroupHistoryEntry(head, nodes, edges, now)),
  );
}

export function storeGroupHistory(
  list: GroupHistoryEntry[],
  storage: Storage = localStorage,
): StoreFailure | null {
  return storeItem(HISTORY_KEY, JSON.stringify(list), storage);
}

/**
 * Replaces the entry with the same id where it stands, or puts a new one
 * first, and keeps the first 20: a group that keeps changing keeps its place.
 * A full store leaves the stored list as it was.
 */
export function writeGroupHistoryEntry(
  entry: GroupHistoryEntry,
  storage: Storage = localStorage,
): StoreFailure | null {
  return storeGroupHistory(placeEntries(readGroupHistory(storage), [entry]), storage);
}

/**
 * Local write, then the cloud copy when a user is signed in. The copy is not
 * awaited: typing in a group's name starts one per keystroke. Answers why the
 * local write failed, or null; the cloud copy goes ahead either way.
 */
export function recordGroupEntry(
  entry: GroupHistoryEntry,
  userId: string | null | undefined,
  cloud: CloudHistoryWriter | null,
  storage: Storage = localStorage,
): StoreFailure | null {
  const failure = writeGroupHistoryEntry(entry, storage);
  if (userId && cloud) {
    // A writer that throws at once is reported the same way as one that rejects.
    void Promise.resolve()
      .then(() => cloud(userId, entry))
      .catch((error) => console.error("[varqo] save history:", error));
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
