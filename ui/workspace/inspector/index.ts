export { NodeSidePanel, type NodeSidePanelProps } from "./NodeSidePanel";
export { UrlInspector } from "./UrlInspector";
export { RequestInspector } from "./RequestInspector";
export * from "./rules";
