import type { NodeProps } from "@xyflow/react";

/**
 * Whether a node view would draw the same: the views draw only the id, the
 * data and the selection. The canvas library also hands them positions,
 * sizes, z-order and drag state, which change for every node on an
 * auto-layout or a measurement; comparing those would redraw a whole large
 * canvas for nothing. A view that starts reading another prop adds it here.
 */
export function sameNodeView(a: NodeProps, b: NodeProps): boolean {
  return a.id === b.id && a.data === b.data && a.selected === b.selected;
}
