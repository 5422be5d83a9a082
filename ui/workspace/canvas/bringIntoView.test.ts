import { requestNode, urlNode } from "../testing/factories";
import { viewportShowing } from "./bringIntoView";

const at = (node: ReturnType<typeof urlNode>, x: number, y: number) => ({
  ...node,
  position: { x, y },
});

describe("viewportShowing", () => {
  // A URL node (260 x 80 before it is measured) and a request node (180 x 80).
  const group = [at(urlNode("u"), 2000, -100), at(requestNode("m"), 3400, 100)];
  const pane = { width: 1280, height: 800, minZoom: 0.1 };

  /** Where the group's outer edges land on the screen. */
  function onScreen(covered: number) {
    const { x, y, zoom } = viewportShowing(group, pane, covered)!;
    return {
      left: 2000 * zoom + x,
      right: (3400 + 180) * zoom + x,
      top: -100 * zoom + y,
      bottom: (100 + 80) * zoom + y,
    };
  }

  it("shows the whole group left of a panel covering the right edge", () => {
    const seen = onScreen(288);
    expect(seen.left).toBeGreaterThanOrEqual(0);
    expect(seen.right).toBeLessThanOrEqual(1280 - 288);
    expect(seen.top).toBeGreaterThanOrEqual(0);
    expect(seen.bottom).toBeLessThanOrEqual(800);
    // Without the panel the group may use the whole width.
    expect(onScreen(0).right).toBeGreaterThan(1280 - 288);
  });

  it("ignores a panel wider than the pane, and needs nodes and a pane", () => {
    expect(onScreen(5000)).toEqual(onScreen(0));
    expect(viewportShowing([], pane, 0)).toBeNull();
    expect(viewportShowing(group, { ...pane, width: 0 }, 0)).toBeNull();
  });
});
