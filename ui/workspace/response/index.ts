export { ResponseViewer, shownResults, type ResponseViewerProps } from "./ResponseViewer";
export { TemplateVariablesList } from "./TemplateVariablesList";
export * from "./diffLines";
export * from "./validateJsonSchema";
