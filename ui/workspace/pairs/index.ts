export { PairEditor, type PairEditorProps } from "./PairEditor";
