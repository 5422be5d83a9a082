// Per-node run state of the page, in memory only. Every action replaces the
// map it changes so that observers see the change.
import { create } from "zustand";
import type { ResponseOutput } from "../records";

export const HISTORY_LIMIT = 20;

export type ExecuteFn = (nodeId: string) => void | Promise<void>;

export type ExecutionState = {
  loading: Record<string, boolean>;
  executeFn: ExecuteFn | null;
  /** Last result of each node, failures included; templates read it. */
  responses: Record<string, ResponseOutput>;
  /** Last 20 results of each node, oldest first. */
  responseHistory: Record<string, ResponseOutput[]>;
  setLoading(nodeId: string, flag: boolean): void;
  setExecuteFn(fn: ExecuteFn | null): void;
  setResponse(nodeId: string, response: ResponseOutput): void;
  pushToHistory(nodeId: string, response: ResponseOutput): void;
};

export function createExecutionStore() {
  return create<ExecutionState>()((set) => ({
    loading: {},
    executeFn: null,
    responses: {},
    responseHistory: {},
    setLoading: (nodeId, flag) => set((s) => ({ loading: { ...s.loading, [nodeId]: flag } })),
    setExecuteFn: (fn) => set({ executeFn: fn }),
    setResponse: (nodeId, response) =>
      set((s) => ({ responses: { ...s.responses, [nodeId]: response } })),
    pushToHistory: (nodeId, response) =>
      set((s) => ({
        responseHistory: {
          ...s.responseHistory,
          [nodeId]: [...(s.responseHistory[nodeId] ?? []), response].slice(-HISTORY_LIMIT),
        },
      })),
  }));
}

export const useExecutionStore = createExecutionStore();
/** The page-wide execution store (a zustand hook with `getState`). */
export const ExecutionStore = useExecutionStore;
