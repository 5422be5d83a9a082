export * from "./environmentStore";
export { EnvironmentsPanel } from "./EnvironmentsPanel";
