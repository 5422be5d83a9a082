// Undo and redo of the canvas. Snapshots are deep copies so that later edits
// of the live node objects never reach a stored state.
import { create } from "zustand";
import type { FlowEdge, FlowNode } from "../records";

export type CanvasSnapshot = { nodes: FlowNode[]; edges: FlowEdge[] };

export const UNDO_LIMIT = 50;

export type UndoState = {
  past: CanvasSnapshot[];
  future: CanvasSnapshot[];
  takeSnapshot(nodes: FlowNode[], edges: FlowEdge[]): void;
  /** The snapshot to apply, or null when there is nothing to undo. */
  undo(nodes: FlowNode[], edges: FlowEdge[]): CanvasSnapshot | null;
  redo(nodes: FlowNode[], edges: FlowEdge[]): CanvasSnapshot | null;
};

function copy(nodes: FlowNode[], edges: FlowEdge[]): CanvasSnapshot {
  return JSON.parse(JSON.stringify({ nodes, edges })) as CanvasSnapshot;
}

export function createUndoStore() {
  return create<UndoState>()((set, get) => ({
    past: [],
    future: [],

    takeSnapshot(nodes, edges) {
      const past = [...get().past, copy(nodes, edges)].slice(-UNDO_LIMIT);
      set({ past, future: [] });
    },

    undo(nodes, edges) {
      const { past, future } = get();
      if (past.length === 0) return null;
      const restored = past[past.length - 1];
      set({ past: past.slice(0, -1), future: [...future, copy(nodes, edges)] });
      return restored;
    },

    redo(nodes, edges) {
      const { past, future } = get();
      if (future.length === 0) return null;
      const restored = future[future.length - 1];
      // No trimming here: only new snapshots bound the past.
      set({ future: future.slice(0, -1), past: [...past, copy(nodes, edges)] });
      return restored;
    },
  }));
}

export const useUndoStore = createUndoStore();
/** The page-wide undo store (a zustand hook with `getState`). */
export const UndoStore = useUndoStore;

/** The store's two actions and whether each has something to restore. */
export function useUndoRedo() {
  const undo = useUndoStore((s) => s.undo);
  const redo = useUndoStore((s) => s.redo);
  const canUndo = useUndoStore((s) => s.past.length > 0);
  const canRedo = useUndoStore((s) => s.future.length > 0);
  return { undo, redo, canUndo, canRedo };
}
