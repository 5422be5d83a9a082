// Where the nodes the app adds for the user go (a mock API's test, imported
// endpoints, the assistant's flow, a group brought back from the history):
// their own layout kept, moved down as one block from where they were asked
// for until none of them overlaps a node on the canvas.
import { drawnSize } from "../canvas/unmeasured";
import type { FlowNode } from "../records";

/** The room kept between an added node and any other, in canvas pixels. */
export const PLACEMENT_GAP = 40;

type Box = { left: number; top: number; right: number; bottom: number };

function boxOf(node: FlowNode): Box {
  const { width, height } = drawnSize(node);
  const { x, y } = node.position;
  return { left: x, top: y, right: x + width, bottom: y + height };
}

/** Whether `a` moved down by `dy` comes within the gap of `b`. */
const near = (a: Box, dy: number, b: Box) =>
  a.left < b.right + PLACEMENT_GAP &&
  b.left < a.right + PLACEMENT_GAP &&
  a.top + dy < b.bottom + PLACEMENT_GAP &&
  b.top < a.bottom + dy + PLACEMENT_GAP;

/**
 * `added` moved down together, as little as it takes, so that none of them
 * comes near a node of `existing`. Each step moves past the lowest of the
 * nodes still in the way, so the search ends below the last node at worst.
 */
export function placeClear(existing: FlowNode[], added: FlowNode[]): FlowNode[] {
  if (added.length === 0 || existing.length === 0) return added;
  const taken = existing.map(boxOf);
  const mine = added.map(boxOf);
  let dy = 0;
  for (;;) {
    let next = dy;
    for (const a of mine)
      for (const b of taken)
        if (near(a, dy, b)) next = Math.max(next, b.bottom + PLACEMENT_GAP - a.top);
    if (next === dy) break;
    dy = next;
  }
  return dy === 0
    ? added
    : added.map((n) => ({ ...n, position: { x: n.position.x, y: n.position.y + dy } }));
}
