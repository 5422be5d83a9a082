// Per-node run state of the page, in memory only. Every action replaces the
// map it changes so that observers see the change. The state of a node goes
// with the node: answers can be large, and a long session deletes many nodes.
import { create } from "zustand";
import type { FlowNode, ResponseOutput } from "../records";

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
  /** Drops everything held for nodes whose ids are not in `nodeIds`. */
  keepOnly(nodeIds: ReadonlySet<string>): void;
  /**
   * Nodes that come back (an undo, a reload after a crash) bring back the
   * result their data holds, for the nodes that have none stored.
   */
  restoreFrom(nodes: readonly FlowNode[]): void;
};

function without<T>(map: Record<string, T>, keep: ReadonlySet<string>): Record<string, T> {
  if (Object.keys(map).every((id) => keep.has(id))) return map;
  return Object.fromEntries(Object.entries(map).filter(([id]) => keep.has(id)));
}

function storedResult(node: FlowNode): ResponseOutput | null {
  const response = (node.data as { response?: unknown }).response;
  return response && typeof response === "object" ? (response as ResponseOutput) : null;
}

export function createExecutionStore() {
  return create<ExecutionState>()((set) => ({
    loading: {},
    executeFn: null,
    responses: {},
    responseHistory: {},
    // An idle node has no entry, so the map holds only the runs under way.
    setLoading: (nodeId, flag) =>
      set((s) => {
        if (flag) return { loading: { ...s.loading, [nodeId]: true } };
        if (!(nodeId in s.loading)) return s;
        const { [nodeId]: _idle, ...rest } = s.loading;
        return { loading: rest };
      }),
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
    keepOnly: (nodeIds) =>
      set((s) => {
        const loading = without(s.loading, nodeIds);
        const responses = without(s.responses, nodeIds);
        const responseHistory = without(s.responseHistory, nodeIds);
        const same =
          loading === s.loading &&
          responses === s.responses &&
          responseHistory === s.responseHistory;
        return same ? s : { loading, responses, responseHistory };
      }),
    restoreFrom: (nodes) =>
      set((s) => {
        const back = nodes.flatMap((node) => {
          const result = node.id in s.responses ? null : storedResult(node);
          return result ? [[node.id, result] as const] : [];
        });
        if (back.length === 0) return s;
        return {
          responses: { ...s.responses, ...Object.fromEntries(back) },
          responseHistory: {
            ...s.responseHistory,
            ...Object.fromEntries(back.map(([id, result]) => [id, [result]])),
          },
        };
      }),
  }));
}

export const useExecutionStore = createExecutionStore();
/** The page-wide execution store (a zustand hook with `getState`). */
export const ExecutionStore = useExecutionStore;
