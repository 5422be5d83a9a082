// Whether a node or edge that comes from outside the page (a flow file, a
// stored or cloud history entry) can go onto the canvas. The canvas library
// and the node views trust the types of the fields they read: a title that is
// an object, headers that are text or a style that is text end the page. Each
// field the library or the workspace reads is checked when it is present;
// null counts as absent. Keys nobody reads pass unchecked.
import { isHeaderPair } from "./bridge";

type Check = (value: unknown) => boolean;

/** A JSON object: not null, not a list. */
export const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);
const text: Check = (v) => typeof v === "string";
const id: Check = (v) => typeof v === "string" && v !== "";
const flag: Check = (v) => typeof v === "boolean";
const num: Check = (v) => Number.isFinite(v);
const object: Check = isObject;
const listOf =
  (item: Check): Check =>
  (v) =>
    Array.isArray(v) && v.every(item);
const pair: Check = (v) => Array.isArray(v) && v.length === 2 && v.every(num);
const pairs = listOf(isHeaderPair);
const oneOf =
  (...checks: Check[]): Check =>
  (v) =>
    checks.some((c) => c(v));
/** Never written by the workspace; spread onto the library's elements as they are. */
const refused: Check = () => false;

function fields(table: Record<string, Check>, required: string[] = []): Check {
  return (value) =>
    isObject(value) &&
    required.every((key) => value[key] != null) &&
    Object.entries(table).every(([key, check]) => value[key] == null || check(value[key]));
}

const response = fields(
  { status: num, statusText: text, headers: pairs, body: text, durationMs: num },
  ["status", "statusText", "headers", "body"],
);

const nodeData = fields({
  url: text,
  title: text,
  params: pairs,
  headers: pairs,
  locked: flag,
  method: text,
  body: text,
  bodyType: text,
  auth: text,
  authValue: text,
  repeatCount: num,
  response,
  responses: listOf(response),
});

const position = fields({ x: num, y: num }, ["x", "y"]);

const canvasNode = fields(
  {
    id,
    position,
    data: nodeData,
    type: text,
    sourcePosition: text,
    targetPosition: text,
    dragHandle: text,
    parentId: text,
    className: text,
    ariaLabel: text,
    ariaRole: text,
    hidden: flag,
    selected: flag,
    dragging: flag,
    draggable: flag,
    selectable: flag,
    connectable: flag,
    deletable: flag,
    focusable: flag,
    expandParent: flag,
    resizing: flag,
    width: num,
    height: num,
    initialWidth: num,
    initialHeight: num,
    zIndex: num,
    measured: fields({ width: num, height: num }),
    style: object,
    extent: oneOf((v) => v === "parent", listOf(pair)),
    origin: pair,
    handles: listOf(fields({ x: num, y: num, width: num, height: num, id: text, type: text })),
    domAttributes: refused,
  },
  ["id", "position", "data"],
);

const marker = oneOf(text, fields({ type: text, color: text, width: num, height: num }));

const canvasEdge = fields(
  {
    id,
    source: id,
    target: id,
    type: text,
    sourceHandle: text,
    targetHandle: text,
    className: text,
    ariaLabel: text,
    ariaRole: text,
    label: oneOf(text, num),
    animated: flag,
    hidden: flag,
    deletable: flag,
    selectable: flag,
    selected: flag,
    focusable: flag,
    labelShowBg: flag,
    reconnectable: oneOf(flag, (v) => v === "source" || v === "target"),
    zIndex: num,
    interactionWidth: num,
    labelBgBorderRadius: num,
    labelBgPadding: pair,
    markerStart: marker,
    markerEnd: marker,
    style: object,
    labelStyle: object,
    labelBgStyle: object,
    data: object,
    pathOptions: object,
    domAttributes: refused,
  },
  ["id", "source", "target"],
);

export function isCanvasNode(value: unknown): boolean {
  return canvasNode(value);
}

export function isCanvasEdge(value: unknown): boolean {
  return canvasEdge(value);
}
