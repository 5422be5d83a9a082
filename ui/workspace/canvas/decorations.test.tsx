import { ReactFlowProvider, Position, type EdgeProps } from "@xyflow/react";
import { render, screen } from "@testing-library/react";
import { act } from "react";
import { MOTION_REST_AFTER_MS, resetMotion } from "../../shell/motion";
import { PaletteItem, pingAt } from "../frame/PaletteItem";
import { AnimatedEdge, dashOffsetAt } from "./AnimatedEdge";

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(document, "hasFocus").mockReturnValue(true);
  vi.spyOn(document, "visibilityState", "get").mockReturnValue("visible");
  resetMotion();
});

afterEach(() => {
  resetMotion();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const edgeProps = {
  id: "e1",
  source: "a",
  target: "b",
  sourceX: 0,
  sourceY: 0,
  targetX: 100,
  targetY: 50,
  sourcePosition: Position.Right,
  targetPosition: Position.Left,
  selected: false,
} as EdgeProps;

describe("the canvas's running decorations", () => {
  it("move the edge's dash and the palette's ring on one clock, and rest with it", () => {
    const { container } = render(
      <ReactFlowProvider>
        <svg>
          <AnimatedEdge {...edgeProps} />
        </svg>
        <PaletteItem type="get" onAdd={() => {}} />
      </ReactFlowProvider>,
    );
    const dash = container.querySelector(".animated-flow-dash")!;
    const ring = screen.getByTestId("palette-get").querySelector("span > span") as HTMLElement;
    const shown = () => [dash.getAttribute("stroke-dashoffset"), ring.style.transform];
    expect(shown()).toEqual(["0", "scale(1)"]);

    act(() => {
      window.dispatchEvent(new Event("pointermove"));
      vi.advanceTimersByTime(500);
    });
    expect(Number(dash.getAttribute("stroke-dashoffset"))).toBeCloseTo(dashOffsetAt(0.5), 5);
    expect(ring.style.transform).toBe(`scale(${pingAt(0.5).scale})`);

    act(() => vi.advanceTimersByTime(MOTION_REST_AFTER_MS));
    const rested = shown();
    act(() => vi.advanceTimersByTime(3000));
    expect(shown()).toEqual(rested);
  });

  it.each([
    [0, -0, 1, 0.2],
    [0.25, -6, 1.33, 0.134],
    [2.25, -6, 2, 0],
    [3, -0, 1, 0.2],
  ])(
    "at %s s: the dash at %s, the ring at %s times its size and %s opacity",
    (s, dash, scale, opacity) => {
      expect(dashOffsetAt(s)).toBeCloseTo(dash, 5);
      expect(pingAt(s).scale).toBeCloseTo(scale, 2);
      expect(pingAt(s).opacity).toBeCloseTo(opacity, 2);
    },
  );
});
