// The node collections, read from storage once and written on every change.
import { useCallback, useState } from "react";
import {
  addToCollection,
  readCollections,
  removeIdsFromCollections,
  writeCollections,
  type NodeCollection,
} from "../history/collections";

export function useCollections() {
  const [collections, setCollections] = useState<NodeCollection[]>(() => readCollections());
  const change = useCallback((update: (list: NodeCollection[]) => NodeCollection[]) => {
    setCollections((list) => {
      const next = update(list);
      writeCollections(next);
      return next;
    });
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
  return { collections, setCollections, add, removeIds };
}
