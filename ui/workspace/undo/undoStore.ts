// Undo and redo of the canvas. Snapshots are deep copies so that later edits
// of the live node objects never reach a stored state; only the answers,
// which nothing changes in place, are shared. A snapshot still keeps its
// answers alive after their nodes go, so the history is bounded by size as
// well as by count.
import { create } from "zustand";
import { failureMessage } from "../../shell/bridge";
import { answerChars, nodeWithoutAnswers } from "../history/groupHistory";
import type { FlowEdge, FlowNode } from "../records";

export type CanvasSnapshot = { nodes: FlowNode[]; edges: FlowEdge[] };

export const UNDO_LIMIT = 50;
/**
 * Characters of JSON the past may hold in all. Past it the oldest snapshots
 * go, though the newest few stay whatever their size: undoing the latest
 * deletion of a group with large answers still works.
 */
export const UNDO_BUDGET = 8 * 1024 * 1024;
export const UNDO_KEPT = 5;

export type UndoState = {
  past: CanvasSnapshot[];
  future: CanvasSnapshot[];
  takeSnapshot(nodes: FlowNode[], edges: FlowEdge[]): void;
  /** The snapshot to apply, or null when there is nothing to undo. */
  undo(nodes: FlowNode[], edges: FlowEdge[]): CanvasSnapshot | null;
  redo(nodes: FlowNode[], edges: FlowEdge[]): CanvasSnapshot | null;
};

// The length of each snapshot's JSON, measured when it was copied.
const sizes = new WeakMap<CanvasSnapshot, number>();

const ANSWER_KEYS = new Set(["response", "responses"]);

/**
 * A deep copy of the canvas whose nodes share their answers with the live
 * ones: a run replaces a node's answers and never changes them, and copying
 * megabytes of them at every edit held the page up and kept a copy per step.
 */
function copy(nodes: FlowNode[], edges: FlowEdge[]): CanvasSnapshot {
  const json = JSON.stringify({ nodes: nodes.map(nodeWithoutAnswers), edges });
  const snapshot = JSON.parse(json) as CanvasSnapshot;
  snapshot.nodes = snapshot.nodes.map((node, i) => {
    const data = nodes[i].data as Record<string, unknown>;
    if (nodeWithoutAnswers(nodes[i]) === nodes[i]) return node;
    const copied = node.data as Record<string, unknown>;
    // In the live node's key order, answers where they were.
    const joined = Object.fromEntries(
      Object.keys(data).map((key) => [key, ANSWER_KEYS.has(key) ? data[key] : copied[key]]),
    );
    return { ...node, data: joined } as FlowNode;
  });
  sizes.set(snapshot, json.length + nodes.reduce((n, node) => n + answerChars(node), 0));
  return snapshot;
}

/** The newest snapshots of `past` that fit the count and the budget. */
function bounded(past: CanvasSnapshot[]): CanvasSnapshot[] {
  let total = 0;
  let from = past.length;
  while (from > 0 && past.length - from < UNDO_LIMIT) {
    total += sizes.get(past[from - 1]) ?? 0;
    if (total > UNDO_BUDGET && past.length - from >= UNDO_KEPT) break;
    from--;
  }
  return from === 0 ? past : past.slice(from);
}

/** Why the canvas could not be copied, in the user's words. */
export function copyFailureReason(error: unknown): string {
  // The engine's own text ("Maximum call stack size exceeded") says nothing to the user.
  return error instanceof RangeError
    ? "tiene datos anidados a demasiada profundidad"
    : failureMessage(error);
}

export const SNAPSHOT_FAILURE = "No se pudo guardar el paso para deshacer: ";

export function createUndoStore() {
  // Said once until a copy succeeds again: every edit would fail alike.
  let told = false;
  /** A copy of the canvas, or null (the user told) when it cannot be copied. */
  const tryCopy = (nodes: FlowNode[], edges: FlowEdge[]): CanvasSnapshot | null => {
    try {
      const snapshot = copy(nodes, edges);
      told = false;
      return snapshot;
    } catch (error) {
      if (!told) {
        told = true;
        window.alert(
          SNAPSHOT_FAILURE + copyFailureReason(error) + ". Este cambio no se podrá deshacer.",
        );
      }
      return null;
    }
  };

  return create<UndoState>()((set, get) => ({
    past: [],
    future: [],

    takeSnapshot(nodes, edges) {
      const snapshot = tryCopy(nodes, edges);
      if (!snapshot) return;
      const past = bounded([...get().past, snapshot]);
      set({ past, future: [] });
    },

    undo(nodes, edges) {
      const { past, future } = get();
      if (past.length === 0) return null;
      const restored = past[past.length - 1];
      // The state left behind is kept for redo when it can be copied.
      const left = tryCopy(nodes, edges);
      set({ past: past.slice(0, -1), future: left ? [...future, left] : future });
      return restored;
    },

    redo(nodes, edges) {
      const { past, future } = get();
      if (future.length === 0) return null;
      const restored = future[future.length - 1];
      const left = tryCopy(nodes, edges);
      // No trimming here: only new snapshots bound the past.
      set({ future: future.slice(0, -1), past: left ? [...past, left] : past });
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
