// Where a node's handles sit before the page has drawn it. The canvas library
// draws every node whose handles it cannot place, in view or not, only to
// measure it: a thousand nodes loaded at once were all laid out before the
// few in view were shown. Handed a size and handle places, it draws only the
// nodes in view and measures each as it first comes into view.
import { Position, type NodeHandle } from "@xyflow/react";
import type { FlowNode } from "../records";

type Size = { width: number; height: number };

/** The size each kind draws at with its usual content; another kind counts as a request node. */
const usualSize: Record<string, Size> = {
  url: { width: 260, height: 80 },
  method: { width: 180, height: 80 },
};
/** Which border each kind's handles sit on, as its view places them. */
const handleSides: Record<string, { target: Position; source: Position }> = {
  url: { target: Position.Left, source: Position.Right },
  method: { target: Position.Left, source: Position.Bottom },
};

// The views' handles are 10 px squares centred on the inner edge of the
// node's 1 px border.
const HANDLE = 10;
const BORDER = 1;

function handle(type: "source" | "target", side: Position, { width, height }: Size): NodeHandle {
  const half = HANDLE / 2;
  const middleX = width / 2 - half;
  const middleY = height / 2 - half;
  const at: Record<Position, [number, number]> = {
    [Position.Left]: [BORDER - half, middleY],
    [Position.Right]: [width - BORDER - half, middleY],
    [Position.Top]: [middleX, BORDER - half],
    [Position.Bottom]: [middleX, height - BORDER - half],
  };
  const [x, y] = at[side];
  return { id: null, type, position: side, x, y, width: HANDLE, height: HANDLE };
}

const kindOf = (node: FlowNode) => (node.type && node.type in usualSize ? node.type : "method");

/** The node's size as drawn: measured, else its kind's usual one. */
export function drawnSize(node: FlowNode): Size {
  return node.measured?.width && node.measured.height
    ? { width: node.measured.width, height: node.measured.height }
    : usualSize[kindOf(node)];
}

/** Whether the node places its own handles or size, which the library then uses as they are. */
function placesItself(node: FlowNode): boolean {
  return "handles" in node || "initialWidth" in node || "initialHeight" in node;
}

/**
 * The node as the canvas library is handed it until the page has measured
 * it: its stored size, or its kind's usual one, and the handles there.
 */
export function withPlaceholderHandles(node: FlowNode): FlowNode {
  if (placesItself(node)) return node;
  const size = drawnSize(node);
  const sides = handleSides[kindOf(node)];
  return {
    ...node,
    initialWidth: size.width,
    initialHeight: size.height,
    handles: [handle("target", sides.target, size), handle("source", sides.source, size)],
  };
}

/** A node the library answered about, without what `withPlaceholderHandles` gave it. */
export function withoutPlaceholderHandles<N extends FlowNode>(node: N): N {
  const { handles: _handles, initialWidth: _width, initialHeight: _height, ...own } = node;
  return own as N;
}
