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

export function useCollections(nodes: FlowNode[]) {
  const [collections, setCollections] = useState<NodeCollection[]>(() => readCollections());
  const [activeCollection, setActiveCollection] = useState<string | null>(null);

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
    (ids: Set<string>) => change((list) => removeIdsFromCollections(list, ids)),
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
    change((list) => pruneCollections(list, onCanvas));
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
