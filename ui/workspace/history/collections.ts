// The node collections as the workspace keeps them: named lists of node ids,
// stored whole under one key after every change.
import { storeItem, type StoreFailure } from "./storage";

export type NodeCollection = {
  id: string;
  name: string;
  nodeIds: string[];
  collapsed: boolean;
};

export const COLLECTIONS_KEY = "varqo-collections";

export function isNodeCollection(value: unknown): value is NodeCollection {
  if (typeof value !== "object" || value === null) return false;
  const c = value as Record<string, unknown>;
  return (
    typeof c.id === "string" &&
    typeof c.name === "string" &&
    Array.isArray(c.nodeIds) &&
    c.nodeIds.every((id) => typeof id === "string") &&
    typeof c.collapsed === "boolean"
  );
}

/**
 * Text that is not JSON is left in place (it may be mid-write by another
 * copy of the page); a stored value of the wrong shape is removed.
 */
export function readCollections(storage: Storage = localStorage): NodeCollection[] {
  const text = storage.getItem(COLLECTIONS_KEY);
  if (text === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (Array.isArray(value) && value.every(isNodeCollection)) return value;
  storage.removeItem(COLLECTIONS_KEY);
  return [];
}

/** Stores the whole list; answers why that failed, or null. */
export function writeCollections(
  list: NodeCollection[],
  storage: Storage = localStorage,
): StoreFailure | null {
  return storeItem(COLLECTIONS_KEY, JSON.stringify(list), storage);
}

/** "col-" + the time in base 36 + "-" + five random base-36 characters (fewer when short). */
export function newCollectionId(
  nowMs: number = Date.now(),
  random: () => number = Math.random,
): string {
  return "col-" + nowMs.toString(36) + "-" + random().toString(36).slice(2, 7);
}

/** A new, empty collection; null when the name is blank (or the prompt was cancelled). */
export function newCollection(name: string | null, id: string): NodeCollection | null {
  const trimmed = name?.trim() ?? "";
  return trimmed === "" ? null : { id, name: trimmed, nodeIds: [], collapsed: false };
}

export function toggleCollapsed(list: NodeCollection[], collectionId: string): NodeCollection[] {
  return list.map((c) => (c.id === collectionId ? { ...c, collapsed: !c.collapsed } : c));
}

export function deleteCollection(list: NodeCollection[], collectionId: string): NodeCollection[] {
  return list.filter((c) => c.id !== collectionId);
}

/**
 * Drops the ids no longer on the canvas; answers the same list when nothing
 * was dropped, so that the caller stores only a real change.
 */
export function pruneCollections(
  list: NodeCollection[],
  onCanvas: ReadonlySet<string>,
): NodeCollection[] {
  let changed = false;
  const next = list.map((c) => {
    const kept = c.nodeIds.filter((id) => onCanvas.has(id));
    if (kept.length === c.nodeIds.length) return c;
    changed = true;
    return { ...c, nodeIds: kept };
  });
  return changed ? next : list;
}

export function removeIdsFromCollections(
  list: NodeCollection[],
  ids: Set<string>,
): NodeCollection[] {
  return list.map((c) => ({ ...c, nodeIds: c.nodeIds.filter((id) => !ids.has(id)) }));
}

/** Appends the node to the collection unless it is already there. */
export function addToCollection(
  list: NodeCollection[],
  collectionId: string,
  nodeId: string,
): NodeCollection[] {
  return list.map((c) =>
    c.id === collectionId && !c.nodeIds.includes(nodeId)
      ? { ...c, nodeIds: [...c.nodeIds, nodeId] }
      : c,
  );
}
