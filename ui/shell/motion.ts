// One clock for the page's endless decorations (the edges' running dash, the
// palette's pulsing dots). Every frame such a decoration draws is a repaint of
// everything under it, which the engine does in software: at the screen's
// rate, one edge cost half a processor. So the clock ticks a few times a
// second, every decoration moves on the same tick, and it only ticks while
// someone is there to see it: the window shown and focused, and the user
// active within the last few seconds. When it rests, decorations stay where
// they are and go on from there at the next input.

export const MOTION_TICKS_PER_SECOND = 10;
/** Rest after this long without input (pointer, key, wheel, the window's focus). */
export const MOTION_REST_AFTER_MS = 5000;

type Frame = (seconds: number) => void;

const frames = new Set<Frame>();
let listening = false;
let timer: ReturnType<typeof setInterval> | undefined;
let lastInput = -Infinity;
// Seconds the clock has run, and when it last moved them on.
let shownSeconds = 0;
let since = 0;

const now = () => performance.now();

const watched = () =>
  frames.size > 0 &&
  document.visibilityState === "visible" &&
  document.hasFocus() &&
  now() - lastInput < MOTION_REST_AFTER_MS;

function tick(): void {
  if (!watched()) return stop();
  const t = now();
  shownSeconds += (t - since) / 1000;
  since = t;
  for (const frame of [...frames]) frame(shownSeconds);
}

function stop(): void {
  clearInterval(timer);
  timer = undefined;
}

/** Starts the clock when someone watches, stops it when nobody does. */
function update(): void {
  if (!watched()) return stop();
  if (timer !== undefined) return;
  since = now();
  timer = setInterval(tick, 1000 / MOTION_TICKS_PER_SECOND);
}

function onInput(): void {
  lastInput = now();
  update();
}

function listen(): void {
  if (listening) return;
  listening = true;
  const options = { capture: true, passive: true };
  for (const type of ["pointermove", "pointerdown", "keydown", "wheel", "focus"])
    window.addEventListener(type, onInput, options);
  window.addEventListener("blur", update);
  document.addEventListener("visibilitychange", update);
}

/**
 * Calls `frame` with the clock's seconds now and at every tick; answers the
 * function that stops it.
 */
export function onMotionFrame(frame: Frame): () => void {
  listen();
  frames.add(frame);
  frame(shownSeconds);
  update();
  return () => {
    frames.delete(frame);
    update();
  };
}

/** For tests: the clock as at the page's start. */
export function resetMotion(): void {
  stop();
  frames.clear();
  lastInput = -Infinity;
  shownSeconds = 0;
}
