// Group-history writes wait for a pause: typing a group's name would
// otherwise rewrite the whole stored history on every keystroke. The newest
// entry of each group waits; they all go together after a short pause, at
// the latest a little while after the first of them, and at once when asked
// (leaving the field, closing the window).
import { afterPause, WRITE_MAX_WAIT_MS, WRITE_PAUSE_MS } from "../../shell/afterPause";
import type { GroupHistoryEntry } from "./groupHistory";

export const HISTORY_WRITE_PAUSE_MS = WRITE_PAUSE_MS;
export const HISTORY_WRITE_MAX_WAIT_MS = WRITE_MAX_WAIT_MS;

export type PendingEntries = {
  /** Keeps the entry until the next write, in place of an older one of its group. */
  add(entry: GroupHistoryEntry): void;
  /** Writes what waits, now. */
  flush(): void;
};

const live = new Set<PendingEntries>();

/**
 * Writes what waits in every workspace now: before the local records change
 * hands (a sign-in or sign-out), so the leaving owner's edits are not written
 * into the next owner's history.
 */
export function flushPendingHistory(): void {
  for (const entries of live) entries.flush();
}

/** Counts `entries` among those flushPendingHistory writes; answers the function that stops it. */
export function followPending(entries: PendingEntries): () => void {
  live.add(entries);
  return () => void live.delete(entries);
}

export function pendingEntries(
  write: (entries: GroupHistoryEntry[]) => void,
  pauseMs = HISTORY_WRITE_PAUSE_MS,
  maxWaitMs = HISTORY_WRITE_MAX_WAIT_MS,
): PendingEntries {
  // In the order the groups first changed, as one write after another would place them.
  let waiting = new Map<string, GroupHistoryEntry>();
  const later = afterPause(
    () => {
      const entries = [...waiting.values()];
      waiting = new Map();
      write(entries);
    },
    pauseMs,
    maxWaitMs,
  );
  return {
    add(entry) {
      waiting.set(entry.id, entry);
      later.poke();
    },
    flush: later.flush,
  };
}
