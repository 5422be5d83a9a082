// The kinds of canvas node, one entry each: what a new node holds, how the
// canvas draws it, how the side panel edits it, which nodes may feed it and
// how the palette offers it. Whatever builds, draws or edits a node asks here,
// so a new kind (or a new use of a kind, such as code export) is one entry.
import type { NodeProps, NodeTypes, XYPosition } from "@xyflow/react";
import type { ComponentType } from "react";
import {
  DEFAULT_AUTH,
  DEFAULT_BODY_TYPE,
  DEFAULT_METHOD,
  KNOWN_METHODS,
  MethodColors,
  methodDotColor,
  NEUTRAL_COLOR,
  pairsField,
  textField,
  URL_NODE_COLOR,
  MAX_REPEAT_COUNT,
  type FlowNode,
  type HeaderPair,
  type MethodFlowNode,
  type NodeDataPatch,
  type UrlFlowNode,
} from "../records";
import { MethodInspector } from "./MethodInspector";
import { MethodNode } from "./MethodNode";
import { UrlInspector } from "./UrlInspector";
import { UrlNode } from "./UrlNode";

export type NodeType = NonNullable<FlowNode["type"]>;
type NodeOf<T extends NodeType> = Extract<FlowNode, { type?: T }>;

export type InspectorProps<N extends FlowNode = FlowNode> = {
  node: N;
  setNodeData(nodeId: string, fields: NodeDataPatch): void;
};

/** One item of the sidebar's palette and the node data it starts with. */
export type PaletteEntry = {
  /** The palette type, also carried by a drag onto the canvas. */
  type: string;
  label: string;
  /** The word on the item's right. */
  hint: string;
  color: string;
  data: NodeDataPatch;
};

/** One request as the code export writes it; each kind gives its part (`exportPart`). */
export type ExportRequest = {
  title: string;
  url: string;
  method: string;
  /** The URL node's headers followed by the request node's, empty keys included. */
  headers: HeaderPair[];
  body: string;
  bodyType: string;
  auth: string;
  authValue: string;
  params: HeaderPair[];
};

export type NodeKind<N extends FlowNode> = {
  type: NonNullable<N["type"]>;
  /** The data of a new node of this kind. */
  defaults(): N["data"];
  /** The kinds whose output this kind's input accepts. */
  acceptsFrom: readonly NodeType[];
  /** Name and dot colour in the side panel's header. */
  label(data: N["data"]): string;
  color(data: N["data"]): string;
  /** Its run button sends requests, so its panel lists the template variables. */
  sendsRequests: boolean;
  View: ComponentType<NodeProps<N>>;
  Inspector: ComponentType<InspectorProps<N>>;
  palette: readonly PaletteEntry[];
  /** The fields of outside data (a proposed flow) that this kind's nodes hold, each with its right type. */
  readData(raw: Record<string, unknown>): N["data"];
  /** What a node of this kind gives the request the code export writes. */
  exportPart(data: N["data"]): Partial<ExportRequest>;
};

/** The object without its absent members. */
const present = <T extends object>(fields: T): T =>
  Object.fromEntries(Object.entries(fields).filter(([, v]) => v !== undefined)) as T;
const flag = (value: unknown) => (typeof value === "boolean" ? value : undefined);

const url: NodeKind<UrlFlowNode> = {
  type: "url",
  defaults: () => ({ url: "", headers: [], params: [] }),
  acceptsFrom: [],
  label: () => "URL",
  color: () => URL_NODE_COLOR,
  sendsRequests: false,
  View: UrlNode,
  Inspector: UrlInspector,
  palette: [{ type: "url", label: "URL", hint: "Enlace", color: URL_NODE_COLOR, data: {} }],
  readData: (raw) =>
    present({
      url: textField(raw.url),
      title: textField(raw.title),
      params: pairsField(raw.params),
      headers: pairsField(raw.headers),
      locked: flag(raw.locked),
    }),
  exportPart: (data) =>
    present({ title: data.title, url: data.url, headers: data.headers, params: data.params }),
};

const method: NodeKind<MethodFlowNode> = {
  type: "method",
  defaults: () => ({
    method: DEFAULT_METHOD,
    headers: [],
    body: "",
    bodyType: DEFAULT_BODY_TYPE,
    auth: DEFAULT_AUTH,
    repeatCount: 1,
  }),
  acceptsFrom: ["url", "method"],
  label: (data) => data.method ?? "Method",
  // The panel shows an absent method in grey, though the node draws it as GET.
  color: (data) => (data.method === undefined ? NEUTRAL_COLOR : methodDotColor(data.method)),
  sendsRequests: true,
  View: MethodNode,
  Inspector: MethodInspector,
  palette: KNOWN_METHODS.map((m) => ({
    type: m.toLowerCase(),
    label: m,
    hint: "Solicitud",
    color: MethodColors[m].dot,
    data: { method: m },
  })),
  readData: (raw) => {
    const repeat = raw.repeatCount;
    return present({
      method: textField(raw.method),
      headers: pairsField(raw.headers),
      body: textField(raw.body),
      bodyType: textField(raw.bodyType),
      auth: textField(raw.auth),
      authValue: textField(raw.authValue),
      repeatCount:
        Number.isInteger(repeat) &&
        (repeat as number) >= 1 &&
        (repeat as number) <= MAX_REPEAT_COUNT
          ? (repeat as number)
          : undefined,
      locked: flag(raw.locked),
    });
  },
  exportPart: (data) =>
    present({
      method: data.method,
      headers: data.headers,
      body: data.body,
      bodyType: data.bodyType,
      auth: data.auth,
      authValue: data.authValue,
    }),
};

export const nodeKinds: { readonly [T in NodeType]: NodeKind<NodeOf<T>> } = { url, method };

/** The kind of a node type; undefined for a type no kind has (a flow file may carry one). */
export function kindOf(type: string | undefined): NodeKind<FlowNode> | undefined {
  if (type === undefined || !Object.prototype.hasOwnProperty.call(nodeKinds, type)) {
    return undefined;
  }
  // Each entry is typed for its own nodes; a node of that type is one of them.
  return nodeKinds[type as NodeType] as unknown as NodeKind<FlowNode>;
}

/** A node of a kind: the kind's defaults with `data` over them. */
export function createNode<T extends NodeType>(
  type: T,
  id: string,
  position: XYPosition,
  data: Partial<NodeOf<T>["data"]> = {},
): NodeOf<T> {
  const kind = nodeKinds[type] as unknown as NodeKind<NodeOf<T>>;
  return { id, type, position, data: { ...kind.defaults(), ...data } } as NodeOf<T>;
}

/** The palette's items, in the order the sidebar lists them. */
export const paletteEntries: readonly (PaletteEntry & { kind: NodeType })[] = Object.values(
  nodeKinds,
).flatMap((kind) => kind.palette.map((entry) => ({ ...entry, kind: kind.type })));

export function paletteEntry(type: string) {
  return paletteEntries.find((entry) => entry.type === type);
}

/** The new node of a palette type, or null for a type the palette does not have. */
export function createPaletteNode(type: string, position: XYPosition, id: string): FlowNode | null {
  const entry = paletteEntry(type);
  return entry ? createNode(entry.kind, id, position, entry.data) : null;
}

/** The canvas library's node types, one view per kind. */
export const nodeTypes: NodeTypes = Object.fromEntries(
  Object.values(nodeKinds).map((kind) => [kind.type, kind.View]),
) as NodeTypes;
