export * from "./flow";
export * from "../../shell/methodColors";
export * from "./ids";
export * from "./bridge";
