// Flow files: the whole canvas as one JSON document that the user saves and
// loads. Written exactly as the canvas holds it, so a loaded file brings back
// the same ids, positions and data.
import type { FlowEdge, FlowNode } from "../records";
import { isCanvasEdge, isCanvasNode, isObject } from "../records/shape";

export type FlowFile = { nodes: FlowNode[]; edges: FlowEdge[] };

export const FLOW_LOAD_ERROR = "Error al cargar el archivo";
/** A JSON document that holds no list of nodes or edges: some other kind of file. */
export const FLOW_NOT_A_FLOW =
  "Error al cargar el archivo: no es un flujo (no tiene listas de nodos ni de conexiones)";
/**
 * Far deeper than anything the canvas writes (a node's data holds lists of
 * pairs, a few levels), and shallow enough that copying the canvas for undo
 * or for a save never runs out of stack.
 */
export const MAX_FLOW_DEPTH = 128;
export const FLOW_MEDIA_TYPE = "application/json";
/**
 * Far above any canvas the workspace can hold with its answers, and small
 * enough that reading the file cannot starve the page of memory.
 */
export const MAX_FLOW_FILE_BYTES = 64 * 1024 * 1024;

export function flowFileName(nowMs: number = Date.now()): string {
  return "flow-" + nowMs + ".json";
}

export function serializeFlow(flow: FlowFile): string {
  return JSON.stringify({ nodes: flow.nodes, edges: flow.edges }, null, 2);
}

/**
 * What a file asks of the canvas: refused, nothing (it holds no list), or a
 * replacement of the node list, the edge list or both.
 */
export type FlowFileRead =
  | { kind: "refused" }
  | { kind: "nothing" }
  | { kind: "load"; nodes?: FlowNode[]; edges?: FlowEdge[] };

/**
 * Whether JSON text opens more than `limit` arrays and objects inside one
 * another, read in one pass with strings skipped; run before the text is
 * parsed, so no deep value is ever built.
 */
export function nestsDeeperThan(text: string, limit: number): boolean {
  let depth = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 34) {
      // A string: to its closing quote, a backslash taking the next character.
      for (i++; i < text.length && text.charCodeAt(i) !== 34; i++) {
        if (text.charCodeAt(i) === 92) i++;
      }
    } else if (c === 91 || c === 123) {
      if (++depth > limit) return true;
    } else if (c === 93 || c === 125) {
      depth--;
    }
  }
  return false;
}

function distinctIds(list: { id: string }[]): boolean {
  return new Set(list.map((x) => x.id)).size === list.length;
}

/**
 * Judges a file's text. Anything that is not a JSON object, nesting deeper
 * than MAX_FLOW_DEPTH, lists under `nodes` or `edges` that are neither lists
 * nor null, and nodes or edges the canvas could not hold (see records/shape)
 * or ids given twice refuse the whole file.
 */
export function readFlowFile(text: string): FlowFileRead {
  if (nestsDeeperThan(text, MAX_FLOW_DEPTH)) return { kind: "refused" };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { kind: "refused" };
  }
  if (!isObject(value)) return { kind: "refused" };
  const { nodes, edges } = value;
  const listOrNone = (v: unknown) => v === undefined || v === null || Array.isArray(v);
  if (!listOrNone(nodes) || !listOrNone(edges)) return { kind: "refused" };
  if (Array.isArray(nodes) && !(nodes.every(isCanvasNode) && distinctIds(nodes as FlowNode[]))) {
    return { kind: "refused" };
  }
  if (Array.isArray(edges) && !(edges.every(isCanvasEdge) && distinctIds(edges as FlowEdge[]))) {
    return { kind: "refused" };
  }
  if (!Array.isArray(nodes) && !Array.isArray(edges)) return { kind: "nothing" };
  return {
    kind: "load",
    ...(Array.isArray(nodes) && { nodes: nodes as FlowNode[] }),
    ...(Array.isArray(edges) && { edges: edges as FlowEdge[] }),
  };
}

/** A list the file holds replaces the canvas's; one it leaves out stays as it was. */
export function applyFlowFile(
  canvas: FlowFile,
  read: Extract<FlowFileRead, { kind: "load" }>,
): FlowFile {
  return { nodes: read.nodes ?? canvas.nodes, edges: read.edges ?? canvas.edges };
}
