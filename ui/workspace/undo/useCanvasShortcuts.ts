// Keyboard shortcuts of the canvas: undo and redo wherever the focus is,
// deletion of the selected node only when the key press is not typing. None
// of them apply while another screen stands in the canvas's place: the user
// could not see what they changed.
import { useEffect } from "react";
import { isLocked, type FlowEdge, type FlowNode } from "../records";
import type { CanvasSnapshot } from "./undoStore";

export type CanvasShortcutOptions = {
  undo(nodes: FlowNode[], edges: FlowEdge[]): CanvasSnapshot | null;
  redo(nodes: FlowNode[], edges: FlowEdge[]): CanvasSnapshot | null;
  /** Puts an undone or redone state on the canvas. */
  applySnapshot(snapshot: CanvasSnapshot): void;
  nodes: FlowNode[];
  edges: FlowEdge[];
  selectedNode: FlowNode | null | undefined;
  deleteNode(node: FlowNode): void;
  /** False while the canvas is not on screen. */
  enabled: boolean;
};

const DELETE_KEYS = new Set(["Delete", "Supr", "Backspace"]);

function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLSelectElement
  )
    return true;
  if ((target as HTMLElement).isContentEditable) return true;
  return target.closest('[contenteditable]:not([contenteditable="false"])') !== null;
}

/** Applies one key press; exported apart from the hook so that the rules can be driven directly. */
export function handleCanvasKey(event: KeyboardEvent, o: CanvasShortcutOptions): void {
  const key = event.key.toLowerCase();
  const ctrl = event.ctrlKey || event.metaKey;
  const apply = (snapshot: CanvasSnapshot | null) => {
    if (snapshot) o.applySnapshot(snapshot);
  };

  if (ctrl && key === "z" && !event.shiftKey) {
    event.preventDefault();
    apply(o.undo(o.nodes, o.edges));
    return;
  }
  if (ctrl && (key === "y" || (key === "z" && event.shiftKey))) {
    event.preventDefault();
    apply(o.redo(o.nodes, o.edges));
    return;
  }
  if (!DELETE_KEYS.has(event.key) || !o.selectedNode || isTyping(event.target)) return;
  // The selection may be stale: the lock is read from the current list.
  const current = o.nodes.find((n) => n.id === o.selectedNode!.id);
  if (isLocked(current)) return;
  event.preventDefault();
  o.deleteNode(o.selectedNode);
}

export function useCanvasShortcuts(options: CanvasShortcutOptions): void {
  const { undo, redo, applySnapshot, nodes, edges, selectedNode, deleteNode, enabled } = options;
  useEffect(() => {
    if (!enabled) return;
    const current = {
      undo,
      redo,
      applySnapshot,
      nodes,
      edges,
      selectedNode,
      deleteNode,
      enabled,
    };
    const onKey = (e: KeyboardEvent) => handleCanvasKey(e, current);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [undo, redo, applySnapshot, nodes, edges, selectedNode, deleteNode, enabled]);
}
