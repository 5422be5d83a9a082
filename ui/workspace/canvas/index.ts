export {
  FlowCanvas,
  DRAG_DATA_TYPE,
  nodeTypes,
  edgeTypes,
  type FocusNode,
  type FlowCanvasProps,
} from "./FlowCanvas";
export { UrlNode, URL_PLACEHOLDER } from "./UrlNode";
export { RequestNode } from "./RequestNode";
export { AnimatedEdge } from "./AnimatedEdge";
export { NodeContextMenu, type NodeContextMenuProps } from "./NodeContextMenu";
export { isValidFlowConnection } from "./connection";
