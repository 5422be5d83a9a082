// The node collections, read from storage once and written on every change.
// A write that fails keeps the list in memory and says so.
import { useCallback, useEffect, useRef, useState } from "react";
import {
  addToCollection,
  pruneCollections,
  readCollections,
  removeIdsFromCollections,
  writeCollections,
  type NodeCollection,
} from "../history/collections";
import type { FlowNode } from "../records";
import { useStorageNotice } from "./StorageNotice";

export type CollectionsUpdate = (list: NodeCollection[]) => NodeCollection[];

/** Which collections hold each of these ids. */
function membershipsOf(list: NodeCollection[], ids: (id: string) => boolean) {
  const held = new Map<string, string[]>();
  for (const c of list) {
    for (const id of c.nodeIds) if (ids(id)) held.set(id, [...(held.get(id) ?? []), c.id]);
  }
  return held;
}

function remember(
  memory: Map<string, string[]>,
  list: NodeCollection[],
  gone: (id: string) => boolean,
): void {
  for (const [id, held] of membershipsOf(list, gone)) memory.set(id, held);
}

/** Puts each id back into the collections that held it, where they still exist. */
function withMemberships(list: NodeCollection[], held: Map<string, string[]>): NodeCollection[] {
  let next = list;
  for (const [id, collectionIds] of held) {
    for (const collectionId of collectionIds) next = addToCollection(next, collectionId, id);
  }
  return next;
}

export function useCollections(nodes: FlowNode[]) {
  const [collections, setCollections] = useState<NodeCollection[]>(() => readCollections());
  const [activeCollection, setActiveCollection] = useState<string | null>(null);
  // Ids that left the canvas, with the collections that held them: a node
  // that comes back (an undo of its deletion) goes back into them.
  const departed = useRef(new Map<string, string[]>());

  // Changes read the list as it stands now and store it outside React's
  // updaters, so each change is written once.
  const listRef = useRef(collections);
  /** Applies a change and stores the list, unless the change left it as it was. */
  const change = useCallback((update: CollectionsUpdate) => {
    const list = listRef.current;
    const next = update(list);
    if (next === list) return;
    listRef.current = next;
    setCollections(next);
    useStorageNotice.getState().report("collections", writeCollections(next));
  }, []);
  const add = useCallback(
    (collectionId: string, nodeId: string) =>
      change((list) => addToCollection(list, collectionId, nodeId)),
    [change],
  );
  const removeIds = useCallback(
    (ids: Set<string>) =>
      change((list) => {
        remember(departed.current, list, (id) => ids.has(id));
        return removeIdsFromCollections(list, ids);
      }),
    [change],
  );

  // A change in the number of nodes drops the ids that left the canvas.
  const nodesRef = useRef(nodes);
  nodesRef.current = nodes;
  const nodeCount = useRef(nodes.length);
  useEffect(() => {
    if (nodes.length === nodeCount.current) return;
    nodeCount.current = nodes.length;
    const onCanvas = new Set(nodesRef.current.map((n) => n.id));
    const back = new Map([...departed.current].filter(([id]) => onCanvas.has(id)));
    for (const id of back.keys()) departed.current.delete(id);
    change((list) => {
      remember(departed.current, list, (id) => !onCanvas.has(id));
      return withMemberships(pruneCollections(list, onCanvas), back);
    });
  }, [nodes.length, change]);

  return {
    collections,
    setCollections: change,
    add,
    removeIds,
    activeCollection,
    setActiveCollection,
  };
}
