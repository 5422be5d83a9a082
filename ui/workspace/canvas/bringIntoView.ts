// Moving the view to a set of nodes that the user just put on the canvas or
// asked for, so that none of them lands out of sight or under a panel that
// covers the canvas's right edge.
import { getViewportForBounds, useReactFlow, useStoreApi, type Viewport } from "@xyflow/react";
import { useCallback, useMemo, useRef } from "react";
import type { FlowNode } from "../records";
import { drawnSize } from "./unmeasured";

/** Marks the column of panels drawn over the canvas's right edge. */
export const COVERING_PANELS = "data-covering-panels";

const MARGIN = 48;
const px = (n: number) => `${n}px` as const;
/** A group of one or two nodes is not blown up past this. */
const MAX_ZOOM = 1.2;

/**
 * The viewport that shows every node whole inside the pane less the
 * `covered` pixels along its right edge; null without nodes or a pane.
 */
export function viewportShowing(
  nodes: FlowNode[],
  pane: { width: number; height: number; minZoom: number },
  covered: number,
): Viewport | null {
  if (nodes.length === 0 || pane.width <= 0 || pane.height <= 0) return null;
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const node of nodes) {
    const { width, height } = drawnSize(node);
    left = Math.min(left, node.position.x);
    top = Math.min(top, node.position.y);
    right = Math.max(right, node.position.x + width);
    bottom = Math.max(bottom, node.position.y + height);
  }
  // A panel wider than the pane leaves the view where it would be without it.
  const cover = covered < pane.width - 2 * MARGIN ? covered : 0;
  return getViewportForBounds(
    { x: left, y: top, width: right - left, height: bottom - top },
    pane.width,
    pane.height,
    pane.minZoom,
    MAX_ZOOM,
    { top: px(MARGIN), bottom: px(MARGIN), left: px(MARGIN), right: px(cover + MARGIN) },
  );
}

function coveredWidth(): number {
  const panels = document.querySelector(`[${COVERING_PANELS}]`);
  return panels ? panels.getBoundingClientRect().width : 0;
}

export type BringIntoView = {
  /** Brings the nodes into the visible part of the canvas, animated. */
  bringIntoView(nodes: FlowNode[]): void;
  /** Called as the canvas is shown: nodes asked for while it was not (another screen stood in its place) come into view now. */
  canvasShown(): void;
};

export function useBringIntoView(): BringIntoView {
  const { setViewport } = useReactFlow();
  const store = useStoreApi();
  const waiting = useRef<FlowNode[] | null>(null);

  const show = useCallback(
    (nodes: FlowNode[]) => {
      const { width, height, minZoom } = store.getState();
      const viewport = viewportShowing(nodes, { width, height, minZoom }, coveredWidth());
      if (!viewport) return;
      // A canvas that was empty, or has just been shown again, still waits
      // to fit its nodes once they are drawn; that fit would undo this one.
      store.setState({ fitViewQueued: false });
      void setViewport(viewport, { duration: 300 });
    },
    [setViewport, store],
  );

  return useMemo(
    () => ({
      bringIntoView(nodes) {
        if (store.getState().domNode?.isConnected) show(nodes);
        else waiting.current = nodes;
      },
      canvasShown() {
        const nodes = waiting.current;
        waiting.current = null;
        if (nodes) show(nodes);
      },
    }),
    [show, store],
  );
}
