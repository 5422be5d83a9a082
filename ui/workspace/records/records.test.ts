import {
  effectiveRepeatCount,
  isLocked,
  methodColor,
  methodDotColor,
  NEUTRAL_COLOR,
  uniqueId,
} from ".";

describe("canvas records", () => {
  it.each([
    [undefined, "#10b981"],
    ["GET", "#10b981"],
    ["UPDATE", "#f59e0b"],
    ["get", NEUTRAL_COLOR],
    ["OPTIONS", NEUTRAL_COLOR],
    ["constructor", NEUTRAL_COLOR],
  ])("method %s has the dot colour %s", (method, dot) => {
    expect(methodDotColor(method)).toBe(dot);
  });

  it("gives the gradient of a known method", () => {
    expect(methodColor("PATCH")).toEqual({ dot: "#8b5cf6", from: "#a78bfa", to: "#7c3aed" });
  });

  it.each([
    [undefined, 1],
    [0, 1],
    [-3, 1],
    [Number.NaN, 1],
    [3, 3],
  ])("repeat count %s runs %s times", (repeatCount, runs) => {
    expect(effectiveRepeatCount({ repeatCount })).toBe(runs);
  });

  it("reads a lock only from a true flag", () => {
    expect(isLocked({ data: { locked: true } })).toBe(true);
    expect(isLocked({ data: {} })).toBe(false);
    expect(isLocked(undefined)).toBe(false);
  });

  it("makes taken ids unique and remembers what it handed out", () => {
    const taken = new Set(["gh-url-0", "gh-url-0-2"]);
    expect(uniqueId("gh-url-0", taken)).toBe("gh-url-0-3");
    expect(uniqueId("gh-url-0", taken)).toBe("gh-url-0-4");
    expect(uniqueId("gh-url-1", taken)).toBe("gh-url-1");
  });
});
