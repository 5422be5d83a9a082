// Work that waits for a pause in a burst of changes: typing in a field, or a
// list changed item after item, would otherwise write the same record again
// at every change. It runs after a short pause, at the latest a little while
// after the first change of the burst, and at once when asked (leaving a
// field, closing the window, signing out).

export const WRITE_PAUSE_MS = 400;
export const WRITE_MAX_WAIT_MS = 2000;

export type AfterPause = {
  /** A change: `run` goes after the next pause. */
  poke(): void;
  /** Runs now when a change waits. */
  flush(): void;
  /** Whether a change waits. */
  waiting(): boolean;
};

export function afterPause(
  run: () => void,
  pauseMs = WRITE_PAUSE_MS,
  maxWaitMs = WRITE_MAX_WAIT_MS,
): AfterPause {
  let pause: ReturnType<typeof setTimeout> | undefined;
  let deadline: ReturnType<typeof setTimeout> | undefined;
  let poked = false;

  const flush = () => {
    clearTimeout(pause);
    clearTimeout(deadline);
    pause = deadline = undefined;
    if (!poked) return;
    poked = false;
    run();
  };

  return {
    poke() {
      poked = true;
      clearTimeout(pause);
      pause = setTimeout(flush, pauseMs);
      deadline ??= setTimeout(flush, maxWaitMs);
    },
    flush,
    waiting: () => poked,
  };
}
