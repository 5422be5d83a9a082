// Trying again while the account backend does not answer: one timer at a
// time, waiting longer after each try that failed, up to a minute.
const DELAYS_MS = [2_000, 5_000, 15_000, 30_000, 60_000];

export type RetryLater = {
  /** Runs `again` after the next delay, unless a try is already waiting. */
  schedule(): void;
  /** Drops the waiting try; answers whether there was one. */
  cancel(): boolean;
  /** The backend answered: the next failure waits the shortest delay again. */
  succeeded(): void;
  /** Whether a try is waiting. */
  waiting(): boolean;
};

export function retryLater(again: () => void): RetryLater {
  let step = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  return {
    schedule() {
      if (timer !== null) return;
      const delay = DELAYS_MS[Math.min(step++, DELAYS_MS.length - 1)];
      timer = setTimeout(() => {
        timer = null;
        again();
      }, delay);
    },
    cancel() {
      if (timer === null) return false;
      clearTimeout(timer);
      timer = null;
      return true;
    },
    succeeded() {
      step = 0;
    },
    waiting: () => timer !== null,
  };
}
