export * from "./executionStore";
export * from "./templates";
export * from "./runRequestNode";
export { useRunEngine } from "./useRunEngine";
