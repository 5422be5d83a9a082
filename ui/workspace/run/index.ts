export * from "./executionStore";
export * from "./templates";
export * from "./runMethodNode";
export { useRunEngine } from "./useRunEngine";
