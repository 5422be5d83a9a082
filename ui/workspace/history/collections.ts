// The node collections as the workspace keeps them: named lists of node ids,
// stored whole under one key after every change.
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

export function writeCollections(list: NodeCollection[], storage: Storage = localStorage): void {
  storage.setItem(COLLECTIONS_KEY, JSON.stringify(list));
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
