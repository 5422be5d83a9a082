// Route definitions recognised in source files, by file extension. Each
// recogniser walks one file's text and yields method and path as written; the
// scan turns them into endpoints. Every pattern is compiled once, here, and
// every one runs in time linear in the file (a repository is outside input:
// one pathological line must not hold the page's only thread).

export type RouteMatch = { method: string; path: string | undefined };

type Recogniser = (text: string) => Iterable<RouteMatch>;

/** Upper-cases the method unless the language keeps it as written. */
type MethodCase = "upper" | "as-written";

function pattern(
  source: RegExp,
  take: (groups: RegExpExecArray) => RouteMatch,
  methodCase: MethodCase = "upper",
): Recogniser {
  const re = new RegExp(source.source, "gi");
  return function* (text) {
    re.lastIndex = 0;
    try {
      for (let m = re.exec(text); m; m = re.exec(text)) {
        const found = take(m);
        yield methodCase === "upper" ? { ...found, method: found.method.toUpperCase() } : found;
      }
    } finally {
      re.lastIndex = 0;
    }
  };
}

const methodThenPath = (m: RegExpExecArray): RouteMatch => ({ method: m[1], path: m[2] });

const springMethods: Record<string, string> = {
  getmapping: "GET",
  postmapping: "POST",
  putmapping: "PUT",
  patchmapping: "PATCH",
  deletemapping: "DELETE",
};

const python: Recogniser[] = [
  pattern(/@\w+\.(get|post|put|patch|delete|options)\s*\(\s*['"](\/[^'"]*)['"]/, methodThenPath),
  pattern(/@\w+\.route\s*\(\s*['"](\/[^'"]*)['"]/, (m) => ({ method: "GET", path: m[1] })),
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

const rust: Recogniser[] = [
  pattern(/#\[(get|post|put|patch|delete)\s*\(\s*['"](\/[^'"]*)['"]\s*\)\]/, methodThenPath),
  pattern(/\.route\s*\(\s*['"]([^'"]+)['"]\s*,\s*(get|post|put|patch|delete)_/, (m) => ({
    method: m[2],
    path: m[1],
  })),
];

const go: Recogniser[] = [
  pattern(
    /\.(GET|POST|PUT|PATCH|DELETE|HEAD|OPTIONS)\s*\(\s*['"`](\/[^'"`]*)['"`]/,
    methodThenPath,
    "as-written",
  ),
  pattern(
    /router\.(GET|POST|PUT|PATCH|DELETE|HEAD)\s*\(\s*['"`](\/[^'"`]*)['"`]/,
    methodThenPath,
    "as-written",
  ),
  pattern(
    /(?:r|e|router|mux)\.(GET|POST|PUT|PATCH|DELETE)\s*\(\s*['"`](\/[^'"`]*)['"`]/,
    methodThenPath,
    "as-written",
  ),
  pattern(
    /http\.HandleFunc\s*\(\s*['"`](\/[^'"`]*)['"`]/,
    (m) => ({ method: "GET", path: m[1] }),
    "as-written",
  ),
];

const javaLike: Recogniser[] = [
  pattern(
    /@(GetMapping|PostMapping|PutMapping|PatchMapping|DeleteMapping)\s*\(\s*['"](\/[^'"]*)['"]\s*\)/,
    (m) => ({ method: springMethods[m[1].toLowerCase()], path: m[2] }),
  ),
  requestMappings,
];

const php: Recogniser[] = [
  pattern(/Route::(get|post|put|patch|delete)\s*\(\s*['"](\/[^'"]*)['"]/, methodThenPath),
  pattern(/\$router->(get|post|put|patch|delete)\s*\(\s*['"](\/[^'"]*)['"]/, methodThenPath),
];

const ruby: Recogniser[] = [
  pattern(/\b(get|post|put|patch|delete)\s+['"](\/[^'"]*)['"]/, methodThenPath),
];

const javascript: Recogniser[] = [
  pattern(
    /\.(get|post|put|patch|delete|head|options)\s*\(\s*['"`](\/[^'"`]*)['"`]/,
    methodThenPath,
  ),
  pattern(/router\.(get|post|put|patch|delete)\s*\(\s*['"`](\/[^'"`]*)['"`]/, methodThenPath),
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
// Spring's @RequestMapping. Written as one expression,
//
//   @RequestMapping\s*\(\s*(?:.*\bmethod\s*=\s*(?:RequestMethod\.)?(GET|POST|PUT|PATCH|DELETE)[^)]*)?
//     (?:.*\bvalue\s*=\s*['"](\/[^'"]*)['"]|['"](\/[^'"]*)['"])
//
// (case-insensitive, global) it nests three unbounded runs over one line and
// backtracks cubically: a 4,000-character line held the thread for a minute.
// The walk below finds exactly the matches that expression finds, in the
// same order and with the same groups, from positions found once per file:
//
// - after "@RequestMapping(" and blanks (position P), the expression first
//   tries the method clause starting as far right on P's line as it can;
// - for one method clause ending at M, "[^)]*" reaches R, the first ")" at
//   or after M, and gives ground one character at a time; at each stop Q it
//   tries "value=" (rightmost on Q's line, at or after Q) before a quoted
//   path at Q itself. The first stop that works is R when "value=" follows R
//   on R's line, else the later of the last "value=" and the last quoted path
//   in [M, R);
// - whether a method clause works depends on M alone, so each is settled once;
// - without a method clause: "value=" rightmost on P's line, else a quoted
//   path at P.
// ---------------------------------------------------------------------------

const MAPPING_HEAD = /@RequestMapping\s*\(\s*/iy;
const MAPPING_START = /@RequestMapping/gi;
const METHOD_CLAUSE = /\bmethod\s*=\s*(?:RequestMethod\.)?(GET|POST|PUT|PATCH|DELETE)/gi;
const VALUE_CLAUSE = /\bvalue\s*=\s*['"](\/[^'"]*)['"]/gi;
// What "." does not match: the end of its line.
const LINE_BREAK = /[\n\r\u2028\u2029]/g;

type Clause = { at: number; end: number; text: string };

function positionsOf(re: RegExp, text: string): number[] {
  const found: number[] = [];
  re.lastIndex = 0;
  for (let m = re.exec(text); m; m = re.exec(text)) found.push(m.index);
  re.lastIndex = 0;
  return found;
}

/** Every place a clause matches, overlapping ones included, in text order. */
function clausesOf(re: RegExp, text: string): Clause[] {
  const found: Clause[] = [];
  re.lastIndex = 0;
  for (let m = re.exec(text); m; m = re.exec(text)) {
    found.push({ at: m.index, end: m.index + m[0].length, text: m[1] });
    re.lastIndex = m.index + 1;
  }
  re.lastIndex = 0;
  return found;
}

/** Index of the first element >= x in a sorted list (its length when none). */
function lowerBound(list: readonly number[], x: number, key = (i: number) => list[i]): number {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (key(mid) < x) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** The last clause whose start lies in [from, to], or undefined. */
function lastClauseIn(list: readonly Clause[], from: number, to: number): Clause | undefined {
  const i = lowerBound(list as unknown as number[], to + 1, (k) => list[k].at) - 1;
  return i >= 0 && list[i].at >= from ? list[i] : undefined;
}

export function* requestMappings(text: string): Iterable<RouteMatch> {
  MAPPING_START.lastIndex = 0;
  if (!MAPPING_START.test(text)) return;
  MAPPING_START.lastIndex = 0;

  const lineBreaks = positionsOf(LINE_BREAK, text);
  const lineEnd = (x: number) => {
    const i = lowerBound(lineBreaks, x);
    return i < lineBreaks.length ? lineBreaks[i] : text.length;
  };
  const closers: number[] = [];
  const quotes: number[] = [];
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 0x29) closers.push(i);
    else if (c === 0x22 || c === 0x27) quotes.push(i);
  }
  // A quoted path: a quote, "/", anything but quotes, a quote.
  const quotedPaths: Clause[] = [];
  for (let k = 0; k + 1 < quotes.length; k++) {
    const q = quotes[k];
    if (text.charCodeAt(q + 1) === 0x2f)
      quotedPaths.push({ at: q, end: quotes[k + 1] + 1, text: text.slice(q + 1, quotes[k + 1]) });
  }
  const values = clausesOf(VALUE_CLAUSE, text);

  // Each method clause that leads to a path, with the path it leads to.
  type Settled = { at: number; method: string; path: Clause };
  const settled: Settled[] = [];
  for (const method of clausesOf(METHOD_CLAUSE, text)) {
    const m = method.end;
    const c = lowerBound(closers, m);
    const r = c < closers.length ? closers[c] : text.length;
    let path = lastClauseIn(values, r, lineEnd(r));
    if (!path) {
      const value = lastClauseIn(values, m, r - 1);
      const quoted = lastClauseIn(quotedPaths, m, r - 1);
      path = value && (!quoted || value.at > quoted.at) ? value : quoted;
    }
    if (path) settled.push({ at: method.at, method: method.text, path });
  }

  const quotedAt = (p: number) => {
    const i = lowerBound(quotedPaths as unknown as number[], p, (k) => quotedPaths[k].at);
    return i < quotedPaths.length && quotedPaths[i].at === p ? quotedPaths[i] : undefined;
  };

  let from = 0;
  while (from < text.length) {
    MAPPING_START.lastIndex = from;
    const start = MAPPING_START.exec(text);
    MAPPING_START.lastIndex = 0;
    if (!start) return;
    MAPPING_HEAD.lastIndex = start.index;
    const head = MAPPING_HEAD.exec(text);
    MAPPING_HEAD.lastIndex = 0;
    let found: { method: string; path: Clause } | undefined;
    if (head) {
      const p = start.index + head[0].length;
      const eol = lineEnd(p);
      const i = lowerBound(settled as unknown as number[], eol + 1, (k) => settled[k].at) - 1;
      if (i >= 0 && settled[i].at >= p) found = settled[i];
      else {
        const path = lastClauseIn(values, p, eol) ?? quotedAt(p);
        if (path) found = { method: "GET", path };
      }
    }
    if (!found) {
      from = start.index + 1;
      continue;
    }
    yield { method: found.method.toUpperCase(), path: found.path.text };
    from = found.path.end;
  }
}
