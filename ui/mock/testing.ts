// Test helpers of the mock area: a mock API record with every key, and a
// stand-in for the shell's bridge that records every command call in order.
import type { MockApi } from "./mockApis";

export function mockApi(id: string, extra: Partial<MockApi> = {}): MockApi {
  return {
    id,
    name: "API " + id,
    methods: ["GET"],
    path: "p" + id,
    port: 31000,
    running: false,
    serverId: null,
    statusCode: 200,
    responseBody: "",
    responseHeaders: [],
    delayMs: 0,
    methodBodies: {},
    fields: [],
    sampleData: [],
    pinned: false,
    ...extra,
  };
}

export type BridgeAnswer = (args: Record<string, unknown>) => Promise<unknown>;
export type BridgeCall = { name: string; args: Record<string, unknown> };

/** Answers each command from `answers`, null for the others. */
export function fakeBridge(answers: Record<string, BridgeAnswer> = {}): BridgeCall[] {
  const calls: BridgeCall[] = [];
  window.__VARQO_IPC__ = {
    invoke: (name, args) => {
      calls.push({ name, args });
      return answers[name]?.(args) ?? Promise.resolve(null);
    },
  };
  return calls;
}

/**
 * Writes what waits for a pause in its changes now, as leaving the page does,
 * whichever copy of the modules (tests load them afresh) holds it.
 */
export function flushPendingWrites(): void {
  window.dispatchEvent(new Event("pagehide"));
}

/** Fills local storage to its last character; answers the function that empties it again. */
export function fillLocalStorage(): () => void {
  let fillers = 0;
  for (let size = 1_000_000; size >= 1; size /= 10) {
    try {
      for (;;) localStorage.setItem("filler" + fillers++, "x".repeat(size));
    } catch {
      // No room for one more of this size.
    }
  }
  return () => {
    for (let i = 0; i < fillers; i++) localStorage.removeItem("filler" + i);
  };
}
