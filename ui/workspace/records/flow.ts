// The records of the node canvas. They are the canvas library's own node and
// edge records, so the same objects go to React Flow, into flow files and into
// the group history without conversion.
import type { Edge, Node } from "@xyflow/react";
import { isHeaderPair, type HeaderPair, type ResponseOutput } from "./bridge";

export type BodyType = "json" | "text" | "form";
export type AuthType = "None" | "Basic" | "Bearer";

/** Data of a URL node. Every field may be absent on read; an absent list is empty. */
export type UrlNodeData = {
  url?: string;
  /** A non-empty title makes the node the head of a group. */
  title?: string;
  params?: HeaderPair[];
  /** Shown by the code export only; runs do not send them. */
  headers?: HeaderPair[];
  locked?: boolean;
};

/** Data of a request node. Every field may be absent on read. */
export type MethodNodeData = {
  /** Absent counts as "GET". Values outside `MethodColors` may come from files. */
  method?: string;
  headers?: HeaderPair[];
  /** For `bodyType` "form": the JSON text of the form editor's list of pairs. */
  body?: string;
  /** Absent counts as "json"; kept open because stored files may carry anything. */
  bodyType?: BodyType | (string & {});
  /** Absent counts as "None"; imports and generated flows write "none". */
  auth?: AuthType | (string & {});
  authValue?: string;
  /** 1 to 99; absent counts as 1. */
  repeatCount?: number;
  locked?: boolean;
  /** Last result; a failed run stores a record with status 0. */
  response?: ResponseOutput;
  /** Every repeat of the last successful run; a failed run removes it. */
  responses?: ResponseOutput[];
};

export type NodeData = UrlNodeData | MethodNodeData;
/** Fields that `setNodeData` merges into a node's data. */
export type NodeDataPatch = Partial<UrlNodeData> & Partial<MethodNodeData>;

export type UrlFlowNode = Node<UrlNodeData, "url">;
export type MethodFlowNode = Node<MethodNodeData, "method">;
export type FlowNode = UrlFlowNode | MethodFlowNode;

/** Drawn edges carry type "animated"; an edge without a type is drawn the same way. */
export type FlowEdge = Edge<Record<string, unknown>, "animated">;

/** A node or edge of a proposed flow; the assistant may leave ids out. */
export type ProposedNode = Partial<FlowNode> & { type?: string };
export type ProposedEdge = Partial<FlowEdge>;

export const DEFAULT_METHOD = "GET";
export const DEFAULT_BODY_TYPE = "json";
export const DEFAULT_AUTH = "None";
export const MAX_REPEAT_COUNT = 99;

export function isUrlNode(node: FlowNode | undefined): node is UrlFlowNode {
  return node?.type === "url";
}

export function isMethodNode(node: FlowNode | undefined): node is MethodFlowNode {
  return node?.type === "method";
}

/**
 * A locked node cannot be moved, resized, removed or deleted through the
 * canvas, is not selected by a click, and (for a request node) cannot be run.
 * The inspectors still edit it.
 */
export function isLocked(node: { data?: { locked?: unknown } } | undefined): boolean {
  return node?.data?.locked === true;
}

/** How many times one press of the run button sends the request. */
export function effectiveRepeatCount(data: MethodNodeData): number {
  const n = data.repeatCount;
  return typeof n === "number" && Number.isFinite(n) && n >= 1 ? Math.floor(n) : 1;
}

/**
 * Readers of node data that came from outside (a file, a proposal): a field
 * of the wrong type counts as absent, and a list keeps only its text pairs.
 */
export function textField(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

export function pairsField(value: unknown): HeaderPair[] | undefined {
  return Array.isArray(value) ? value.filter(isHeaderPair) : undefined;
}

export { placeholderBaseUrl } from "../../account/discoveredEndpoint";
