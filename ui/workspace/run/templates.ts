// Expansion of double-brace templates. Templates read environment variables
// and the stored results of other request nodes, which is how requests chain.
import type { ResponseOutput } from "../records";

/** "{{", an expression of at least one character without a line break, the first "}}" after it. */
const TEMPLATE = /\{\{([^\r\n]+?)\}\}/g;
const PREV = "$prev";

export type StoredResults = Readonly<Record<string, ResponseOutput>>;

function stored(results: StoredResults, id: string | null | undefined) {
  return id != null && Object.prototype.hasOwnProperty.call(results, id) ? results[id] : undefined;
}

/** Text form of a value taken from a JSON body, as the page's scripts write it. */
function textForm(value: unknown): string {
  if (typeof value === "string") return value;
  // Number, boolean, array (elements joined by ",", null as empty) and object
  // ("[object Object]") all follow the script's own conversion.
  return String(value);
}

function walkJson(body: string, path: string): string | undefined {
  let current: unknown;
  try {
    current = JSON.parse(body);
  } catch {
    return undefined;
  }
  for (const step of path.split(".")) {
    if (Array.isArray(current)) {
      current = /^\d+$/.test(step) ? current[Number(step)] : undefined;
    } else if (typeof current === "object" && current !== null) {
      current = Object.prototype.hasOwnProperty.call(current, step)
        ? (current as Record<string, unknown>)[step]
        : undefined;
    } else {
      return undefined;
    }
  }
  return current === undefined || current === null ? undefined : textForm(current);
}

/** Reads a path in one stored result; undefined leaves the template as written. */
function readPath(result: ResponseOutput, path: string): string | undefined {
  const body = typeof result.body === "string" ? result.body : "";
  if (path === "" || path === "body") return body;
  if (path.startsWith("body.")) return walkJson(body, path.slice(5));
  if (path.startsWith("headers.")) {
    const name = path.slice(8).toLowerCase();
    return (result.headers ?? []).find((h) => h.key.toLowerCase() === name)?.value;
  }
  if (path === "status") return String(result.status);
  if (path === "statusText") return result.statusText;
  return undefined;
}

function resolveExpression(
  expr: string,
  results: StoredResults,
  prevId: string | null | undefined,
  vars: ReadonlyMap<string, string>,
): string | undefined {
  if (vars.has(expr)) return vars.get(expr);

  let nodeId: string | null | undefined;
  let path: string;
  const dot = expr.indexOf(".");
  const head = dot < 0 ? expr : expr.slice(0, dot);
  if (expr.startsWith(PREV + ".") && prevId != null) {
    nodeId = prevId;
    path = expr.slice(PREV.length + 1);
  } else if (expr.startsWith(PREV)) {
    nodeId = prevId;
    path = "";
  } else if (stored(results, head)) {
    nodeId = head;
    path = dot < 0 ? "" : expr.slice(dot + 1);
  } else {
    nodeId = prevId;
    path = expr;
  }

  const result = stored(results, nodeId);
  return result ? readPath(result, path) : undefined;
}

/**
 * Replaces every template of `text` in one left-to-right pass; replacements
 * are not scanned again. A template that cannot be resolved stays exactly as
 * written, braces and blanks included.
 */
export function resolveTemplates(
  text: string,
  results: StoredResults,
  prevNodeId: string | null | undefined,
  vars: ReadonlyMap<string, string>,
): string {
  return text.replace(
    TEMPLATE,
    (whole, expr: string) => resolveExpression(expr.trim(), results, prevNodeId, vars) ?? whole,
  );
}
