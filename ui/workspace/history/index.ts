export * from "./groupHistory";
