export * from "./undoStore";
export * from "./useCanvasShortcuts";
