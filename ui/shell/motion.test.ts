import {
  MOTION_REST_AFTER_MS,
  MOTION_TICKS_PER_SECOND,
  onMotionFrame,
  resetMotion,
} from "./motion";

let focused = true;
let visibility: DocumentVisibilityState = "visible";

beforeEach(() => {
  vi.useFakeTimers();
  focused = true;
  visibility = "visible";
  vi.spyOn(document, "hasFocus").mockImplementation(() => focused);
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
  resetMotion();
});

afterEach(() => {
  resetMotion();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const input = () => window.dispatchEvent(new Event("pointermove"));

describe("the motion clock", () => {
  it("ticks a few times a second after input and rests once the user stops", () => {
    const seen: number[] = [];
    const stop = onMotionFrame((s) => seen.push(s));
    // Drawn at once where the clock stands; no input yet, so no ticks.
    expect(seen).toEqual([0]);
    vi.advanceTimersByTime(2000);
    expect(seen).toHaveLength(1);

    input();
    vi.advanceTimersByTime(1000);
    expect(seen).toHaveLength(1 + MOTION_TICKS_PER_SECOND);
    expect(seen[seen.length - 1]).toBeCloseTo(1, 5);

    vi.advanceTimersByTime(MOTION_REST_AFTER_MS + 1000);
    const rested = seen.length;
    const at = seen[rested - 1];
    expect(at).toBeCloseTo(MOTION_REST_AFTER_MS / 1000, 0);
    vi.advanceTimersByTime(10_000);
    expect(seen).toHaveLength(rested);

    // The next input goes on from where it stood, without a jump.
    input();
    vi.advanceTimersByTime(100);
    expect(seen[seen.length - 1]).toBeCloseTo(at + 0.1, 5);
    stop();
    input();
    vi.advanceTimersByTime(1000);
    expect(seen[seen.length - 1]).toBeCloseTo(at + 0.1, 5);
  });

  it.each([
    ["the window loses the focus", "blur"],
    ["the window is hidden", "visibilitychange"],
  ])("stops when %s and goes on when it is back", (_, event) => {
    const seen: number[] = [];
    onMotionFrame((s) => seen.push(s));
    input();
    vi.advanceTimersByTime(500);
    const before = seen.length;
    if (event === "blur") focused = false;
    else visibility = "hidden";
    (event === "blur" ? window : document).dispatchEvent(new Event(event));
    vi.advanceTimersByTime(2000);
    expect(seen).toHaveLength(before);
    // Input does not wake it while nobody can see it.
    input();
    vi.advanceTimersByTime(1000);
    expect(seen).toHaveLength(before);

    focused = true;
    visibility = "visible";
    window.dispatchEvent(new Event("focus"));
    vi.advanceTimersByTime(1000);
    expect(seen.length).toBe(before + MOTION_TICKS_PER_SECOND);
  });

  it("moves every subscriber on the same tick, a late one from the same time", () => {
    const a: number[] = [];
    const b: number[] = [];
    onMotionFrame((s) => a.push(s));
    input();
    vi.advanceTimersByTime(300);
    onMotionFrame((s) => b.push(s));
    expect(b[0]).toBe(a[a.length - 1]);
    vi.advanceTimersByTime(300);
    expect(b.slice(1)).toEqual(a.slice(-3));
  });
});
