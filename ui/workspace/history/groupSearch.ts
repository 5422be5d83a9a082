// The top bar's group search: the titled groups of the canvas, narrowed by a
// filter, and the point the viewport moves to for one of their nodes.
import type { XYPosition } from "@xyflow/react";
import {
  isMethodNode,
  type FlowEdge,
  type FlowNode,
  type MethodFlowNode,
  type UrlNodeData,
} from "../records";
import { isTitledUrlNode } from "./groupHistory";

export type Group = { head: FlowNode; title: string; requests: MethodFlowNode[] };

/** Titled URL nodes in node order, each with the request nodes its edges lead to. */
export function groupsOf(nodes: FlowNode[], edges: FlowEdge[]): Group[] {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const targets = new Map<string, string[]>();
  for (const e of edges) {
    const list = targets.get(e.source);
    if (list) list.push(e.target);
    else targets.set(e.source, [e.target]);
  }
  return nodes.filter(isTitledUrlNode).map((head) => ({
    head,
    title: (head.data as UrlNodeData).title ?? "",
    requests: (targets.get(head.id) ?? []).map((id) => byId.get(id)).filter(isMethodNode),
  }));
}

/** Groups whose title contains the filter, ignoring case; an empty filter keeps all. */
export function filterGroups(groups: Group[], filter: string): Group[] {
  const wanted = filter.toLowerCase();
  return groups.filter((g) => g.title.toLowerCase().includes(wanted));
}

/** A node's middle; a node not yet measured counts as 200 by 100. */
export function nodeCentre(node: FlowNode): XYPosition {
  const width = node.measured?.width ?? 200;
  const height = node.measured?.height ?? 100;
  return { x: node.position.x + width / 2, y: node.position.y + height / 2 };
}
