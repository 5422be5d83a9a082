// The whole exported text of the canvas in one language.
import { useEnvironmentStore } from "../environments/environmentStore";
import type { FlowEdge, FlowNode, HeaderPair } from "../records";
import { collectExportRequests, prepareExportRequest, type ExportRequest } from "./exportRequests";
import {
  curlSnippet,
  httpieSnippet,
  javascriptSnippet,
  pythonSnippet,
  rustSnippet,
} from "./generators";

export type ExportLanguage = {
  key: "curl" | "httpie" | "python" | "javascript" | "rust";
  label: string;
  /** Starts the comment line above each request. */
  commentPrefix: string;
  /** What the highlighter recognises a comment line by. */
  commentMark: string;
  extension: string;
  generate(request: ExportRequest): string;
};

export type LanguageKey = ExportLanguage["key"];

/** In tab order. */
export const EXPORT_LANGUAGES: readonly ExportLanguage[] = [
  {
    key: "curl",
    label: "cURL",
    commentPrefix: "# ",
    commentMark: "#",
    extension: "sh",
    generate: curlSnippet,
  },
  {
    key: "httpie",
    label: "HTTPie",
    commentPrefix: "# ",
    commentMark: "#",
    extension: "sh",
    generate: httpieSnippet,
  },
  {
    key: "python",
    label: "Python",
    commentPrefix: "# ",
    commentMark: "#",
    extension: "py",
    generate: pythonSnippet,
  },
  {
    key: "javascript",
    label: "JavaScript",
    commentPrefix: "// ",
    commentMark: "//",
    extension: "js",
    generate: javascriptSnippet,
  },
  {
    key: "rust",
    label: "Rust",
    commentPrefix: "// ",
    commentMark: "//",
    extension: "rs",
    generate: rustSnippet,
  },
];

export function exportLanguage(key: LanguageKey): ExportLanguage {
  return EXPORT_LANGUAGES.find((l) => l.key === key)!;
}

export const NO_ENDPOINTS = "// No hay endpoints para exportar";

const RUST_HEAD = [
  "// cargo add reqwest serde_json tokio --features reqwest/json,tokio/full",
  "use reqwest::Client;",
  "",
];
const RUST_MAIN = ["#[tokio::main]", "async fn main() -> Result<(), reqwest::Error> {"];

// A line break in a title or address would end the comment and let the rest
// of the line run as code; JavaScript also ends lines at U+2028 and U+2029.
const oneLine = (text: string) => text.replace(/\r\n|[\r\n\u2028\u2029]/g, " ");

function commentLine(language: ExportLanguage, request: ExportRequest): string {
  return (
    language.commentPrefix + oneLine(request.title + " — " + request.method + " " + request.url)
  );
}

/**
 * The text of every exported request in `language`. While resolving, the
 * active environment's variables (read now unless given) fill the templates.
 */
export function buildExportText(
  nodes: FlowNode[],
  edges: FlowEdge[],
  languageKey: LanguageKey,
  resolve: boolean,
  vars: HeaderPair[] = resolve ? useEnvironmentStore.getState().getActiveVars() : [],
): string {
  return exportText(collectExportRequests(nodes, edges), languageKey, resolve ? vars : null);
}

/** The text of these requests in `language`; with `vars`, their templates filled. */
export function exportText(
  requests: ExportRequest[],
  languageKey: LanguageKey,
  vars: HeaderPair[] | null,
): string {
  if (requests.length === 0) return NO_ENDPOINTS;
  const language = exportLanguage(languageKey);
  const blocks = requests
    .map((r) => prepareExportRequest(r, vars))
    .map((r) => commentLine(language, r) + "\n" + language.generate(r));

  const joined = blocks.join("\n\n");
  if (language.key === "python") return "import requests\n\n" + joined;
  if (language.key !== "rust") return joined;
  if (blocks.length > 1) return [...RUST_HEAD, joined].join("\n");
  const body = blocks[0]
    .split("\n")
    .map((line) => "  " + line)
    .join("\n");
  return [...RUST_HEAD, ...RUST_MAIN, body, "}"].join("\n");
}
