export * from "./flow";
export * from "./colors";
export * from "./ids";
export * from "./bridge";
