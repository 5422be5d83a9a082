// Routers, groups and the places that mount them under a prefix, read from
// source files and joined across the files of one scan, so that a route
// registered on a router comes out at the path it is served at: "/login"
// on a router that the application includes under "/api/users" is
// "/api/users/login".
//
// Each file names routers its own way (see routeMountsByLanguage.ts); what
// comes out of it is the routers it declares, the mounts it makes, the
// string constants it defines and which router each route is registered on.
// Linking follows the mounts back to a router nobody mounts and joins the
// prefixes on the way. A mount whose prefix cannot be read gives its routes
// no path at all: a route left out is better than a route that does not
// exist. A router that nothing in the scanned files mounts keeps its own
// prefix: it is most likely mounted at the root by code the scan did not
// read.

/**
 * A prefix as written: text, or text put together from literal pieces and
 * constants looked up by name ("${API_PREFIX}/users"), or unreadable (null).
 */
export type Prefix = string | { parts: (string | { constant: string })[] } | null;

/** A module of another file, as a path without its extension. */
export type ModulePath = {
  path: string;
  /** True for a path from the repository's root (a relative import); else it may sit under any folder. */
  exact: boolean;
};

/** A router as one file refers to it. */
export type RouterRef =
  /** One the file declares, by its id there. */
  | { kind: "local"; id: string }
  /** A name imported from a Python module: the first candidate that names a router wins. */
  | { kind: "module"; candidates: { module: ModulePath; name: string }[] }
  /**
   * What a JavaScript file exports, by name ("default" for module.exports);
   * the first of the paths an import may mean that the scan read.
   */
  | { kind: "export"; files: string[]; name: string }
  /** A PHP file's own routes (a file mounted as a group). */
  | { kind: "file"; path: string }
  /**
   * A router a function takes (Go), returns (Go) or is (a Rust handler),
   * found by the function's name; the qualifier ("users" of
   * users.Register) names its package or module.
   */
  | { kind: "function"; name: string; qualifier: string | null; role: FunctionRole };

export type FunctionRole = "takes" | "returns" | "handles";

export type Mount = {
  /** The router mounted on; null for the application's root. */
  parent: RouterRef | null;
  child: RouterRef;
  prefix: Prefix;
  /** The mount's prefix stands in place of the child's own (Flask's url_prefix). */
  replaces?: boolean;
  /** Taken only when nothing else mounts the child (a framework's default). */
  fallback?: boolean;
};

/** What one file says about routers. */
export type MountFacts = {
  /** Routers the file declares, by id, with their own prefix ("" for none). */
  routers: Map<string, Prefix>;
  mounts: Mount[];
  constants: Map<string, string>;
  /** Names a JavaScript file exports, and Python names imported into it. */
  exports: Map<string, RouterRef>;
  /** Functions that take, return or are a router, by name. */
  functions: Map<string, Partial<Record<FunctionRole, string>>>;
};

export const emptyFacts = (): MountFacts => ({
  routers: new Map(),
  mounts: [],
  constants: new Map(),
  exports: new Map(),
  functions: new Map(),
});

/** One route as its file registers it. */
export type OwnedRoute = { method: string; path: string; owner: RouterRef | null };

export type RouteFile = { path: string; routes: OwnedRoute[]; facts: MountFacts };

/** Mounts followed from a router back to the root before the path counts as unreadable. */
const MAX_MOUNT_DEPTH = 16;
/** Paths one router may be served at (it may be mounted in several places). */
const MAX_PREFIXES = 16;
/** Steps taken through re-exports and imports to find a router. */
const MAX_REF_STEPS = 8;

/** A prefix and a path joined with one "/" between them; a path of "" or "/" is the prefix itself. */
export function joinPath(prefix: string, path: string): string {
  if (prefix === "") return path;
  const head = (prefix.startsWith("/") ? prefix : "/" + prefix).replace(/\/+$/, "");
  if (path === "" || path === "/") return head === "" ? "/" : head;
  return head + (path.startsWith("/") ? path : "/" + path);
}

/** The folder of a path, with its final "/" ("" at the root). */
export const dirOf = (path: string) => path.slice(0, path.lastIndexOf("/") + 1);
const stemOf = (path: string) => {
  const name = path.slice(path.lastIndexOf("/") + 1);
  const dot = name.indexOf(".");
  return dot < 0 ? name : name.slice(0, dot);
};
const lastDirOf = (path: string) => {
  const dir = dirOf(path).replace(/\/$/, "");
  return dir.slice(dir.lastIndexOf("/") + 1);
};

/**
 * The routes of each file at the paths they are served at, in the files'
 * order and each file's own order; a route may come out at several paths,
 * or at none.
 */
export function linkRoutes(files: readonly RouteFile[]): OwnedRoute[][] {
  // Nothing registered on a router: every route is as written.
  if (files.every((f) => f.routes.every((r) => r.owner === null)))
    return files.map((f) => f.routes);
  const byPath = new Map(files.map((f) => [f.path, f]));
  // Every router of every file, by number.
  const nodes = new Map<RouteFile, Map<string, number>>();
  const own: (string | null)[] = [];
  const nodeOf = (file: RouteFile, id: string) => nodes.get(file)!.get(id)!;

  // Constants defined with one value only, wherever they are.
  const constantValues = new Map<string, Set<string>>();
  for (const f of files) {
    for (const [name, value] of f.facts.constants) {
      const values = constantValues.get(name) ?? new Set<string>();
      values.add(value);
      constantValues.set(name, values);
    }
  }
  const constantIn = (file: RouteFile, name: string): string | null => {
    const own = file.facts.constants.get(name);
    if (own !== undefined) return own;
    const values = constantValues.get(name);
    return values && values.size === 1 ? [...values][0] : null;
  };
  const readPrefix = (file: RouteFile, prefix: Prefix): string | null => {
    if (prefix === null || typeof prefix === "string") return prefix;
    let text = "";
    for (const part of prefix.parts) {
      const value = typeof part === "string" ? part : constantIn(file, part.constant);
      if (value === null) return null;
      text += value;
    }
    // Pieces joined with their own slashes ("/api" + "/" + "/v2").
    return text.replace(/\/{2,}/g, "/");
  };

  // Python modules and JavaScript files, by the paths they are imported as.
  const moduleFiles = (module: ModulePath): RouteFile[] => {
    const ends = [module.path + ".py", module.path + "/__init__.py"];
    return files.filter((f) =>
      ends.some((end) =>
        module.exact ? f.path === end : f.path === end || f.path.endsWith("/" + end),
      ),
    );
  };
  const functionsNamed = new Map<string, RouteFile[]>();
  for (const f of files) {
    for (const name of f.facts.functions.keys()) {
      const list = functionsNamed.get(name) ?? [];
      list.push(f);
      functionsNamed.set(name, list);
    }
  }

  /** The node a reference names, seen from `from`; null when it names none the scan read. */
  const resolve = (from: RouteFile, ref: RouterRef, steps = 0): number | null => {
    if (steps > MAX_REF_STEPS) return null;
    switch (ref.kind) {
      case "local":
        return from.facts.routers.has(ref.id) ? nodeOf(from, ref.id) : null;
      case "module": {
        for (const { module, name } of ref.candidates) {
          for (const file of moduleFiles(module)) {
            const found = named(file, name, steps);
            if (found !== null) return found;
          }
        }
        return null;
      }
      case "export": {
        const file = ref.files.map((path) => byPath.get(path)).find((f) => f !== undefined);
        return file ? named(file, ref.name, steps) : null;
      }
      case "file": {
        const file = files.find((f) => f.path === ref.path || f.path.endsWith("/" + ref.path));
        return file && file.facts.routers.has("") ? nodeOf(file, "") : null;
      }
      case "function": {
        const all = (functionsNamed.get(ref.name) ?? []).filter(
          (f) => f.facts.functions.get(ref.name)![ref.role] !== undefined,
        );
        // The qualifier's package (folder) or module (file) first, then the
        // caller's own folder, then the only function of that name.
        const fits =
          (ref.qualifier !== null &&
            all.filter(
              (f) => lastDirOf(f.path) === ref.qualifier || stemOf(f.path) === ref.qualifier,
            )) ||
          [];
        const near = all.filter((f) => dirOf(f.path) === dirOf(from.path));
        const chosen = fits.length > 0 ? fits : near.length > 0 ? near : all;
        if (chosen.length !== 1) return null;
        const id = chosen[0].facts.functions.get(ref.name)![ref.role]!;
        return nodeOf(chosen[0], id);
      }
    }
  };
  /** A name in a file: a router it declares, or one it imports or exports under that name. */
  const named = (file: RouteFile, name: string, steps: number): number | null => {
    if (file.facts.routers.has(name)) return nodeOf(file, name);
    const via = file.facts.exports.get(name);
    if (via) return resolve(file, via, steps + 1);
    // A file that exports nothing by name but declares one router.
    if (name === "default" && file.facts.routers.size === 1) {
      return nodeOf(file, [...file.facts.routers.keys()][0]);
    }
    return null;
  };

  // Every mount, by the node it mounts.
  type Edge = {
    parent: number | null;
    prefix: string | null;
    replaces: boolean;
    fallback: boolean;
  };
  const mountsOf: Edge[][] = [];
  for (const f of files) {
    const ids = new Map<string, number>();
    for (const [id, prefix] of f.facts.routers) {
      ids.set(id, own.length);
      own.push(readPrefix(f, prefix));
    }
    nodes.set(f, ids);
  }
  for (const f of files) {
    for (const m of f.facts.mounts) {
      const child = resolve(f, m.child);
      if (child === null) continue;
      // A parent the scan cannot place is taken for the root.
      const parent = m.parent ? resolve(f, m.parent) : null;
      const list = (mountsOf[child] ??= []);
      list.push({
        parent,
        prefix: readPrefix(f, m.prefix),
        replaces: m.replaces === true,
        fallback: m.fallback === true,
      });
    }
  }

  // The paths each node is served at, its parents' first, one node at a
  // time so that chains of any length stay off the call stack. A cycle of
  // mounts, or a chain deeper than the limit, serves nothing.
  type Served = { prefixes: string[]; depth: number };
  const root: Served = { prefixes: [""], depth: 0 };
  const nothing: Served = { prefixes: [], depth: 0 };
  const served: (Served | undefined)[] = [];
  /** The mounts a node is served by: a framework's default only when nothing else mounts it. */
  const edgesOf = (node: number): Edge[] => {
    const all = mountsOf[node];
    if (!all) return [];
    const explicit = all.filter((e) => !e.fallback);
    return explicit.length > 0 ? explicit : all;
  };
  const stack: { node: number; edges: Edge[] | null }[] = [];
  const open = new Set<number>();
  const servedAt = (node: number): string[] => {
    const known = served[node];
    if (known) return known.prefixes;
    stack.push({ node, edges: null });
    while (stack.length > 0) {
      const top = stack[stack.length - 1];
      if (served[top.node]) {
        stack.pop();
        continue;
      }
      if (top.edges === null) {
        top.edges = edgesOf(top.node);
        open.add(top.node);
        for (const e of top.edges) {
          if (e.parent !== null && !served[e.parent] && !open.has(e.parent)) {
            stack.push({ node: e.parent, edges: null });
          }
        }
        continue;
      }
      stack.pop();
      open.delete(top.node);
      const mine = own[top.node];
      const edges = top.edges;
      if (edges.length === 0) {
        served[top.node] = mine === null ? nothing : { prefixes: [mine], depth: 0 };
        continue;
      }
      const prefixes = new Set<string>();
      let depth = 0;
      for (const e of edges) {
        const parent = e.parent === null ? root : (served[e.parent] ?? nothing);
        depth = Math.max(depth, parent.depth + 1);
        if (e.prefix === null || (!e.replaces && mine === null)) continue;
        const tail = e.replaces ? e.prefix : joinPrefixes(e.prefix, mine!);
        for (const p of parent.prefixes) {
          if (prefixes.size < MAX_PREFIXES) prefixes.add(joinPrefixes(p, tail));
        }
      }
      served[top.node] = { prefixes: depth > MAX_MOUNT_DEPTH ? [] : [...prefixes], depth };
    }
    return served[node]!.prefixes;
  };

  return files.map((f) =>
    f.routes.flatMap((route) => {
      const node = route.owner ? resolve(f, route.owner) : null;
      if (node === null) return [route];
      const prefixes = servedAt(node);
      if (prefixes.length === 1 && prefixes[0] === "") return [route];
      return prefixes.map((prefix) => ({ ...route, path: joinPath(prefix, route.path) }));
    }),
  );
}

/** Two prefixes joined ("/api" and "users" give "/api/users"); either may be empty. */
function joinPrefixes(a: string, b: string): string {
  if (b === "") return a;
  if (a === "") return b;
  return joinPath(a, b);
}

// ---------------------------------------------------------------------------
// Reading source text: brackets, strings and arguments, in one pass.
// ---------------------------------------------------------------------------

export type Syntax = {
  /** Quotation marks that open strings. */
  quotes: string;
  /** Marks whose strings know no backslash escapes (Go's backtick). */
  rawQuotes?: string;
  /** Python's """ and ''' strings. */
  tripleQuotes?: boolean;
  lineComments: string[];
  blockComments: boolean;
};

const enum Mark {
  None,
  Open,
  Close,
  Quote,
  RawQuote,
  Slash,
  Hash,
}

/** What each ASCII character may start in a syntax. */
const marksOf = new WeakMap<Syntax, Uint8Array>();
function marks(syntax: Syntax): Uint8Array {
  let table = marksOf.get(syntax);
  if (table) return table;
  table = new Uint8Array(128);
  for (const ch of "([{") table[ch.charCodeAt(0)] = Mark.Open;
  for (const ch of ")]}") table[ch.charCodeAt(0)] = Mark.Close;
  for (const ch of syntax.quotes) table[ch.charCodeAt(0)] = Mark.Quote;
  for (const ch of syntax.rawQuotes ?? "") table[ch.charCodeAt(0)] = Mark.RawQuote;
  if (syntax.blockComments || syntax.lineComments.includes("//")) table[0x2f] = Mark.Slash;
  if (syntax.lineComments.includes("#")) table[0x23] = Mark.Hash;
  marksOf.set(syntax, table);
  return table;
}

const openerOf: Record<number, number> = { 0x29: 0x28, 0x5d: 0x5b, 0x7d: 0x7b };

/**
 * For each opening bracket its closing one, for each string or comment the
 * index of its last character; -1 everywhere else and for a bracket never
 * closed. Built in one pass, so reading any span of arguments afterwards
 * skips what it holds in one step. A string other than a template ends at
 * its line's end if not before.
 */
export function matchTable(text: string, syntax: Syntax): Int32Array {
  const table = marks(syntax);
  const length = text.length;
  const jump = new Int32Array(length).fill(-1);
  const open: number[] = [];
  const lineEnd = (from: number) => {
    const end = text.indexOf("\n", from);
    return end < 0 ? length - 1 : end - 1;
  };
  for (let i = 0; i < length; i++) {
    const c = text.charCodeAt(i);
    const mark = c < 128 ? table[c] : Mark.None;
    if (mark === Mark.None) continue;
    if (mark === Mark.Open) {
      open.push(i);
    } else if (mark === Mark.Close) {
      if (open.length > 0 && text.charCodeAt(open[open.length - 1]) === openerOf[c]) {
        jump[open.pop()!] = i;
      }
    } else if (mark === Mark.Quote || mark === Mark.RawQuote) {
      const q = text[i];
      let end: number;
      if (syntax.tripleQuotes && text.startsWith(q + q + q, i)) {
        end = text.indexOf(q + q + q, i + 3);
        end = end < 0 ? length - 1 : end + 2;
      } else {
        const multiline = q === "`";
        end = i + 1;
        for (; end < length; end++) {
          const d = text.charCodeAt(end);
          if (d === c || (d === 0x0a && !multiline)) break;
          if (d === 0x5c && mark === Mark.Quote) end++;
        }
        end = Math.min(end, length - 1);
      }
      jump[i] = end;
      i = end;
    } else if (mark === Mark.Slash) {
      const next = text.charCodeAt(i + 1);
      if (next === 0x2a && syntax.blockComments) {
        const end = text.indexOf("*/", i + 2);
        jump[i] = end < 0 ? length - 1 : end + 1;
      } else if (next === 0x2f && syntax.lineComments.includes("//")) {
        jump[i] = Math.max(lineEnd(i), i);
      } else continue;
      i = jump[i];
    } else {
      jump[i] = Math.max(lineEnd(i), i);
      i = jump[i];
    }
  }
  return jump;
}

/**
 * The spans of the arguments between the brackets at `open`, split at
 * top-level commas and trimmed; none for empty brackets.
 */
export function argumentSpans(
  text: string,
  jump: Int32Array,
  open: number,
): [number, number][] | null {
  const close = jump[open];
  if (close < 0) return null;
  const spans: [number, number][] = [];
  let start = open + 1;
  for (let i = open + 1; i < close; i++) {
    if (jump[i] > i) i = jump[i];
    else if (text[i] === ",") {
      spans.push([start, i]);
      start = i + 1;
    }
  }
  spans.push([start, close]);
  const trimmed = spans.map(([s, e]): [number, number] => {
    while (s < e && /\s/.test(text[s])) s++;
    while (e > s && /\s/.test(text[e - 1])) e--;
    return [s, e];
  });
  // Nothing after the last comma (as formatters leave arguments spread over lines) is no argument.
  const last = trimmed[trimmed.length - 1];
  if (last[0] === last[1]) trimmed.pop();
  return trimmed;
}

/** The text of a string literal spanning exactly [s, e), or null for anything else. */
export function literalAt(text: string, jump: Int32Array, s: number, e: number): string | null {
  const q = text[s];
  if (!"'\"`".includes(q) || jump[s] !== e - 1 || text[e - 1] !== q || e - s < 2) return null;
  const inner = text.slice(s + 1, e - 1);
  // Text filled in as the program runs is no prefix as written.
  if (q === "`" && inner.includes("${")) return null;
  return inner.replace(/\\(.)/g, "$1");
}

/**
 * The longest argument read as a name, a prefix or a file: anything longer
 * is other code, and reading it whole at every mount nested in it would
 * take time that grows with the square of the file.
 */
export const MAX_EXPRESSION = 500;

/** A (dotted) name as written: settings.API_PREFIX, Config::PREFIX. */
const NAME = /^[A-Za-z_$][\w$]*(?:(?:\.|::|->)[A-Za-z_$][\w$]*)*$/;
/** A name stands for the constant of its last part, wherever that is defined. */
const constantOf = (name: string) => ({ constant: name.split(/\.|::|->/).pop()! });

/**
 * A prefix written as a literal, a (dotted) name, a template or f-string
 * whose placeholders are names ("${API}/users", f"{settings.API}/users"),
 * or literals and names joined with "+"; anything else cannot be read.
 */
export function prefixAt(text: string, jump: Int32Array, s: number, e: number): Prefix {
  if (e - s > MAX_EXPRESSION) return null;
  const parts: (string | { constant: string })[] = [];
  let start = s;
  const piece = (from: number, to: number): boolean => {
    const literal = literalAt(text, jump, from, to);
    if (literal !== null) {
      parts.push(literal);
      return true;
    }
    const written = text.slice(from, to);
    if (NAME.test(written)) {
      parts.push(constantOf(written));
      return true;
    }
    // A template (`...${name}...`) or an f-string (f"...{name}...").
    const template =
      /^`([^`]*)`$/.exec(written)?.[1] ?? /^[fF](['"])([^'"\n]*)\1$/.exec(written)?.[2];
    if (template === undefined) return false;
    const marker = written[0] === "`" ? /\$\{([^{}]*)\}/g : /\{([^{}]*)\}/g;
    let last = 0;
    for (const m of template.matchAll(marker)) {
      if (!NAME.test(m[1].trim())) return false;
      parts.push(template.slice(last, m.index), constantOf(m[1].trim()));
      last = m.index + m[0].length;
    }
    parts.push(template.slice(last));
    return true;
  };
  for (let i = s; i <= e; i++) {
    if (i < e && jump[i] > i) i = jump[i];
    else if (i === e || text[i] === "+") {
      let from = start;
      let to = i;
      while (from < to && /\s/.test(text[from])) from++;
      while (to > from && /\s/.test(text[to - 1])) to--;
      if (from === to || !piece(from, to)) return null;
      start = i + 1;
    }
  }
  const kept = parts.filter((p) => p !== "");
  if (kept.length === 0) return "";
  if (kept.length === 1 && typeof kept[0] === "string") return kept[0];
  return { parts: kept };
}

/** The value of `name=...` (or `name: ...`) among argument spans, as a prefix; undefined when absent. */
export function namedArgument(
  text: string,
  jump: Int32Array,
  spans: [number, number][],
  name: string,
  separator: "=" | ":" | "=>",
): Prefix | undefined {
  for (const [s, e] of spans) {
    const head = new RegExp(
      "^['\"]?" + name + "['\"]?[ \\t]*" + (separator === "=" ? "=(?!=)" : separator) + "[ \\t]*",
    ).exec(text.slice(s, Math.min(e, s + name.length + 16)));
    if (head) return prefixAt(text, jump, s + head[0].length, e);
  }
  return undefined;
}

const IDENTIFIER = /[\w$]/;

/** The identifier that ends right before `end` (a receiver before its "."), or "". */
export function identifierBefore(text: string, end: number): string {
  let start = end;
  while (start > 0 && end - start < 64 && IDENTIFIER.test(text[start - 1])) start--;
  return text.slice(start, end);
}

/** The receiver of a method call matched at `at`: the name before the first "." from there. */
export function receiverOf(text: string, at: number): string {
  const dot = text.slice(at, at + 64).indexOf(".");
  return dot < 0 ? "" : identifierBefore(text, at + dot);
}

/**
 * Nested spans of text (function bodies, groups, blocks), each with what
 * it binds; looked up by position, innermost first. Spans must be added in
 * order of their start and nest properly. Only so many levels are kept, so
 * that a lookup climbs a bounded way; a place in a span nested deeper is
 * `lost`, and its reader tells nothing of it.
 */
const MAX_NESTING = 64;

export class Scopes<T> {
  private readonly starts: number[] = [];
  private readonly spans: { start: number; end: number; parent: number; value: T }[] = [];
  private readonly chain: number[] = [];
  /** The outermost spans past the nesting kept, in order: what lies in them is not told. */
  private readonly deep: [number, number][] = [];

  add(start: number, end: number, value: T): void {
    while (this.chain.length > 0 && this.spans[this.chain[this.chain.length - 1]].end <= start) {
      this.chain.pop();
    }
    if (this.chain.length >= MAX_NESTING) {
      const last = this.deep[this.deep.length - 1];
      if (!last || start >= last[1]) this.deep.push([start, end]);
      return;
    }
    this.spans.push({ start, end, parent: this.chain[this.chain.length - 1] ?? -1, value });
    this.starts.push(start);
    this.chain.push(this.spans.length - 1);
  }

  /** True when `at` lies in a span nested deeper than the spans kept. */
  lost(at: number): boolean {
    let lo = 0;
    let hi = this.deep.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.deep[mid][0] <= at) lo = mid + 1;
      else hi = mid;
    }
    return lo > 0 && at < this.deep[lo - 1][1];
  }

  /** The value of the innermost span around `at` for which `pick` gives something. */
  find<R>(at: number, pick: (value: T) => R | undefined): R | undefined {
    let lo = 0;
    let hi = this.starts.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.starts[mid] <= at) lo = mid + 1;
      else hi = mid;
    }
    for (let i = lo - 1; i >= 0; i = this.spans[i].parent) {
      if (at >= this.spans[i].end) continue;
      const found = pick(this.spans[i].value);
      if (found !== undefined) return found;
    }
    return undefined;
  }

  /** The value of the innermost span around `at`. */
  innermost(at: number): T | undefined {
    return this.find(at, (value) => value);
  }
}
