// Driving the workspace's canvas in page tests. The canvas library draws each
// node as an element carrying the node's id; these read the page through it.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { MainWorkspace } from "../MainWorkspace";
import type { FlowEdge, FlowNode } from "../records";
import { useUndoStore } from "../undo/undoStore";

/** Puts a canvas on screen the way the user would get it back: through undo. */
export function showCanvas(nodes: FlowNode[], edges: FlowEdge[] = []) {
  const view = render(<MainWorkspace />);
  act(() => useUndoStore.setState({ past: [{ nodes, edges }], future: [] }));
  fireEvent.click(screen.getByLabelText("Deshacer (Ctrl+Z)"));
  return view;
}

/** The drawn node `id`; null when the canvas has not drawn it. */
export const findNodeEl = (id: string) =>
  document.querySelector<HTMLElement>(`.react-flow__node[data-id="${id}"]`);

/** The drawn node `id`, which the test knows to be on screen. */
export const nodeEl = (id: string) => findNodeEl(id)!;

/** The ids of the drawn nodes, in drawing order. */
export const nodeIds = () =>
  Array.from(document.querySelectorAll(".react-flow__node")).map((n) => n.getAttribute("data-id"));

/** The ids of the drawn edges, in drawing order. */
export const edgeIds = () =>
  Array.from(document.querySelectorAll(".react-flow__edge")).map((e) => e.getAttribute("data-id"));
