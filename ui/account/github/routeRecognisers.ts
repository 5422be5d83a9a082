// Route definitions recognised in source files, by file extension. Each
// recogniser walks one file's text and yields method and path as written; the
// scan turns them into endpoints. Every pattern is compiled once, here, and
// every one runs in time linear in the file (a repository is outside input:
// one pathological line must not hold the page's only thread).
import { matchTable, type Syntax } from "./routeMounts";

/** A route as written: its method, its path and where in the text the match begins. */
export type RouteMatch = { method: string; path: string | undefined; at: number };

type Recogniser = (text: string) => Iterable<RouteMatch>;

/** Upper-cases the method unless the language keeps it as written. */
type MethodCase = "upper" | "as-written";

type Taken = Omit<RouteMatch, "at">;

function pattern(
  source: RegExp,
  take: (groups: RegExpExecArray) => Taken,
  methodCase: MethodCase = "upper",
): Recogniser {
  const re = new RegExp(source.source, source.multiline ? "gim" : "gi");
  return function* (text) {
    re.lastIndex = 0;
    try {
      for (let m = re.exec(text); m; m = re.exec(text)) {
        const { method, path } = take(m);
        yield { method: methodCase === "upper" ? method.toUpperCase() : method, path, at: m.index };
      }
    } finally {
      re.lastIndex = 0;
    }
  };
}

const methodThenPath = (m: RegExpExecArray): Taken => ({ method: m[1], path: m[2] });

/**
 * Flask's route: GET unless its "methods" list names others, one route per
 * method named. The arguments run to the first ")", which the match takes, so
 * a text of unclosed calls is read once.
 */
const FLASK_ROUTE = /@\w+\.route\s*\(\s*['"]((?:\/[^'"]*)?)['"]([^)]*)/gi;
const FLASK_METHODS = /\bmethods\s*=\s*[[(]([^\])]*)/i;

function* flaskRoutes(text: string): Iterable<RouteMatch> {
  FLASK_ROUTE.lastIndex = 0;
  try {
    for (let m = FLASK_ROUTE.exec(text); m; m = FLASK_ROUTE.exec(text)) {
      const listed = FLASK_METHODS.exec(m[2]);
      const methods = listed ? [...listed[1].matchAll(/['"](\w+)['"]/g)].map((x) => x[1]) : [];
      for (const method of methods.length > 0 ? methods : ["GET"]) {
        yield { method: method.toUpperCase(), path: m[1], at: m.index };
      }
    }
  } finally {
    FLASK_ROUTE.lastIndex = 0;
  }
}

const python: Recogniser[] = [
  pattern(
    /@\w+\.(get|post|put|patch|delete|options)\s*\(\s*['"]((?:\/[^'"]*)?)['"]/,
    methodThenPath,
  ),
  flaskRoutes,
  // Django REST framework's decorator names the method but not the route,
  // which lives in urls.py; the view function's name stands in for it. Only a
  // decorator directly over its function says which function that is. The
  // whitespace before "def" is matched as "blanks, newline, any whitespace":
  // the same text as "\s*\n\s*", without its quadratic backtracking.
  pattern(
    /@api_view\s*\(\s*\[['"](GET|POST|PUT|PATCH|DELETE)['"]\]\s*\)[^\S\n]*\n\s*def\s+(\w+)\s*\(/,
    (m) => ({ method: m[1], path: "/" + m[2] }),
  ),
];

/**
 * A route whose handlers are wrapped in method calls, one route per method
 * chained (axum's get(list).post(create), actix's web::get().to(show)). The
 * chain is read through the file's bracket table, so each bracket is passed
 * once however the calls nest.
 */
const METHOD_ROUTE =
  /\.route\s*\(\s*"([^"]*)"\s*,\s*(?:\w+::)*(get|post|put|patch|delete|head|options)[ \t]*\(/gi;
const CHAINED_METHOD = /^\s*\.\s*(get|post|put|patch|delete|head|options)[ \t]*\(/i;
const RUST_SYNTAX: Syntax = { quotes: '"', lineComments: ["//"], blockComments: true };

function* methodRoutes(text: string): Iterable<RouteMatch> {
  let jump: Int32Array | null = null;
  METHOD_ROUTE.lastIndex = 0;
  try {
    for (let m = METHOD_ROUTE.exec(text); m; m = METHOD_ROUTE.exec(text)) {
      jump ??= matchTable(text, RUST_SYNTAX);
      yield { method: m[2].toUpperCase(), path: m[1], at: m.index };
      let open = METHOD_ROUTE.lastIndex - 1;
      while (jump[open] > open) {
        const next = CHAINED_METHOD.exec(text.slice(jump[open] + 1, jump[open] + 65));
        if (!next) break;
        yield { method: next[1].toUpperCase(), path: m[1], at: m.index };
        open = jump[open] + next[0].length;
      }
    }
  } finally {
    METHOD_ROUTE.lastIndex = 0;
  }
}

const rust: Recogniser[] = [
  pattern(/#\[(get|post|put|patch|delete)\s*\(\s*['"](\/[^'"]*)['"]\s*\)\]/, methodThenPath),
  methodRoutes,
  pattern(/\.route\s*\(\s*['"]([^'"]+)['"]\s*,\s*(get|post|put|patch|delete)_/, (m) => ({
    method: m[2],
    path: m[1],
  })),
];

const go: Recogniser[] = [
  pattern(
    /\.(GET|POST|PUT|PATCH|DELETE|HEAD|OPTIONS)\s*\(\s*['"`]((?:\/[^'"`]*)?)['"`]/,
    methodThenPath,
    "as-written",
  ),
  pattern(
    /router\.(GET|POST|PUT|PATCH|DELETE|HEAD)\s*\(\s*['"`]((?:\/[^'"`]*)?)['"`]/,
    methodThenPath,
    "as-written",
  ),
  pattern(
    /(?:r|e|router|mux)\.(GET|POST|PUT|PATCH|DELETE)\s*\(\s*['"`]((?:\/[^'"`]*)?)['"`]/,
    methodThenPath,
    "as-written",
  ),
  pattern(
    /http\.HandleFunc\s*\(\s*['"`](\/[^'"`]*)['"`]/,
    (m) => ({ method: "GET", path: m[1] }),
    "as-written",
  ),
];

const javaLike: Recogniser[] = [springMappings];

/** A path as routes are written without their leading "/" ("users/{id}"). */
const rooted = (path: string) => (path.startsWith("/") ? path : "/" + path);
const methodThenRootedPath = (m: RegExpExecArray): Taken => ({
  method: m[1],
  path: rooted(m[2]),
});

const php: Recogniser[] = [
  pattern(/Route::(get|post|put|patch|delete)\s*\(\s*['"]([^'"]*)['"]/, methodThenRootedPath),
  pattern(/\$router->(get|post|put|patch|delete)\s*\(\s*['"]([^'"]*)['"]/, methodThenRootedPath),
];

const ruby: Recogniser[] = [
  pattern(/\b(get|post|put|patch|delete)\s+['"](\/[^'"]*)['"]/, methodThenPath),
  // Without the leading "/" (the usual style) only a call that opens its
  // line counts: elsewhere `get 'x'` is as likely a client's request.
  pattern(/^[^\S\n]*(get|post|put|patch|delete)\s+['"]([^/'"][^'"]*)['"]/m, methodThenRootedPath),
];

const javascript: Recogniser[] = [
  pattern(
    /\.(get|post|put|patch|delete|head|options)\s*\(\s*['"`]((?:\/[^'"`]*)?)['"`]/,
    methodThenPath,
  ),
  pattern(/router\.(get|post|put|patch|delete)\s*\(\s*['"`]((?:\/[^'"`]*)?)['"`]/, methodThenPath),
];

export const recognisersByExtension: Record<string, Recogniser[]> = {
  py: python,
  rs: rust,
  go,
  java: javaLike,
  kt: javaLike,
  php,
  rb: ruby,
  ts: javascript,
  tsx: javascript,
  js: javascript,
  jsx: javascript,
  mjs: javascript,
  cjs: javascript,
};

export const scannedExtensions = new Set(Object.keys(recognisersByExtension));

// ---------------------------------------------------------------------------
// Spring's mapping annotations, read one after the other in a single pass.
// A @RequestMapping on a class (or interface) is the prefix of the mappings
// of its methods, not an endpoint of its own. A mapping's path is its first
// argument or its "value" or "path" member (a list gives its first path); a
// bare @GetMapping maps the prefix itself. @RequestMapping's method comes
// from its "method" member wherever it stands, else GET.
// ---------------------------------------------------------------------------

const MAPPING = /@(Request|Get|Post|Put|Patch|Delete)Mapping\b/gi;
/** How far past an annotation its arguments and declaration are looked for. */
const LOOK_AHEAD = 2_000;
const ARGUMENTS_OPEN = /\s*\(/y;
const FIRST_ARGUMENT = /^\s*[[{]?\s*["']([^"']*)["']/;
const NAMED_PATH = /\b(?:value|path)\s*=\s*[[{]?\s*["']([^"']*)["']/i;
const NAMED_METHOD = /\bmethod\s*=\s*[[{]?\s*(?:RequestMethod\.)?(GET|POST|PUT|PATCH|DELETE)\b/i;
const CLASS_WORD = /\b(?:class|interface)\b/g;

/** Every place a pattern matches, in text order. */
function positionsOf(re: RegExp, text: string): number[] {
  const found: number[] = [];
  re.lastIndex = 0;
  for (let m = re.exec(text); m; m = re.exec(text)) found.push(m.index);
  re.lastIndex = 0;
  return found;
}

/** Index of the first element >= x in a sorted list (its length when none). */
function lowerBound(list: readonly number[], x: number): number {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (list[mid] < x) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * The end of the parenthesised arguments starting at `open` (quotes
 * skipped), or, unclosed, minus the place to read on from: the next "@"
 * outside quotes (the next annotation) or the limit.
 */
function argumentsEnd(text: string, open: number, limit: number): number {
  let depth = 0;
  let quote = 0;
  for (let i = open; i < limit; i++) {
    const c = text.charCodeAt(i);
    if (quote !== 0) {
      if (c === quote) quote = 0;
    } else if (c === 0x22 || c === 0x27) quote = c;
    else if (c === 0x40) return -i;
    else if (c === 0x28) depth++;
    else if (c === 0x29 && --depth === 0) return i + 1;
  }
  return -limit;
}

const joinPaths = (prefix: string, path: string) => {
  if (prefix === "") return path;
  if (path === "") return prefix;
  return prefix.replace(/\/$/, "") + (path.startsWith("/") ? path : "/" + path);
};

export function* springMappings(text: string): Iterable<RouteMatch> {
  MAPPING.lastIndex = 0;
  if (!MAPPING.test(text)) return;
  // What an annotation marks is a class when "class" (or "interface") comes
  // before the next body or statement: a method's body opens first.
  const classWords = positionsOf(CLASS_WORD, text);
  const ends = positionsOf(/[{;]/g, text);
  const marksClass = (from: number) => {
    const word = classWords[lowerBound(classWords, from)] ?? Infinity;
    const end = ends[lowerBound(ends, from)] ?? Infinity;
    return word < end;
  };
  let prefix = "";
  MAPPING.lastIndex = 0;
  try {
    for (let m = MAPPING.exec(text); m; m = MAPPING.exec(text)) {
      const kind = m[1].toLowerCase();
      const limit = Math.min(text.length, MAPPING.lastIndex + LOOK_AHEAD);
      let end = MAPPING.lastIndex;
      let args = "";
      ARGUMENTS_OPEN.lastIndex = end;
      if (ARGUMENTS_OPEN.test(text)) {
        const close = argumentsEnd(text, ARGUMENTS_OPEN.lastIndex - 1, limit);
        // Unclosed: nothing to read here, and the text it spans is passed.
        if (close <= 0) {
          MAPPING.lastIndex = Math.max(-close, MAPPING.lastIndex);
          continue;
        }
        args = text.slice(ARGUMENTS_OPEN.lastIndex, close - 1);
        end = close;
      }
      const path = (NAMED_PATH.exec(args) ?? FIRST_ARGUMENT.exec(args))?.[1] ?? "";
      if (kind === "request" && marksClass(end)) {
        prefix = path;
        MAPPING.lastIndex = end;
        continue;
      }
      MAPPING.lastIndex = end;
      const method = kind === "request" ? (NAMED_METHOD.exec(args)?.[1] ?? "GET") : kind;
      const full = joinPaths(prefix, path);
      if (full === "") continue;
      yield { method: method.toUpperCase(), path: rooted(full), at: m.index };
    }
  } finally {
    MAPPING.lastIndex = 0;
    ARGUMENTS_OPEN.lastIndex = 0;
  }
}
