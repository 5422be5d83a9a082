// How each language's frameworks declare routers and mount them under a
// prefix: FastAPI's APIRouter and include_router, Flask's blueprints;
// gin, echo and chi groups and the functions that fill them; Express
// routers and use(), Fastify's register(); Laravel's route groups; Rails'
// namespaces and scopes; Rocket's mount, actix's scopes and axum's nest.
// Every reader makes one pass of patterns that run in linear time over the
// file, and reads arguments through the file's bracket table, so no text
// makes it retry.
import {
  argumentSpans,
  dirOf,
  MAX_EXPRESSION,
  emptyFacts,
  matchTable,
  namedArgument,
  prefixAt,
  receiverOf,
  Scopes,
  type ModulePath,
  type MountFacts,
  type Prefix,
  type RouterRef,
  type Syntax,
} from "./routeMounts";

/** What a file says about routers, and which router a route matched at a place is registered on. */
export type FileMounts = { facts: MountFacts; owner(at: number): RouterRef | null };

const local = (id: string): RouterRef => ({ kind: "local", id });

/** A router for routes nested deeper than a reader follows: no path can be told for them. */
function lostRouter(facts: MountFacts): string {
  facts.routers.set("lost", null);
  return "lost";
}

/** A path relative to a folder ("../x" from "a/b/"), or null when it climbs above the root. */
function relativePath(dir: string, relative: string): string | null {
  const parts = dir.split("/").filter((p) => p !== "");
  for (const piece of relative.split("/")) {
    if (piece === "" || piece === ".") continue;
    if (piece === "..") {
      if (parts.length === 0) return null;
      parts.pop();
    } else parts.push(piece);
  }
  return parts.join("/");
}

function* matches(re: RegExp, text: string): Iterable<RegExpExecArray> {
  re.lastIndex = 0;
  try {
    for (let m = re.exec(text); m; m = re.exec(text)) {
      if (m[0] === "") re.lastIndex++;
      yield m;
    }
  } finally {
    re.lastIndex = 0;
  }
}

// ---------------------------------------------------------------------------
// Python: FastAPI and Flask.
// ---------------------------------------------------------------------------

const PYTHON: Syntax = {
  quotes: "'\"",
  tripleQuotes: true,
  lineComments: ["#"],
  blockComments: false,
};
const PY_FROM_IMPORT = /^[ \t]*from[ \t]+([\w.]*)[ \t]+import[ \t]+(\([^()]{0,2000}\)|[^\n#;]*)/gm;
const PY_IMPORT_AS = /^[ \t]*import[ \t]+([\w.]+)[ \t]+as[ \t]+(\w+)/gm;
const PY_ROUTER =
  /^[ \t]*(\w+)[ \t]*(?::[^=\n]*)?=[ \t]*(?:\w+\.)?(APIRouter|FastAPI|Blueprint|Flask)[ \t]*\(/gm;
const PY_MOUNT = /\b(\w+)\.(include_router|register_blueprint|mount)[ \t]*\(/g;
const PY_CONSTANT =
  /^[ \t]*([A-Za-z_]\w*)[ \t]*(?::[^=\n]*)?=[ \t]*(['"])([^'"\n]*)\2[ \t]*(?:#[^\n]*)?$/gm;
const DOTTED = /^[A-Za-z_]\w*(?:\.[A-Za-z_]\w*)*$/;

/** A module as imported from a file: dots first mean the file's own package and those above it. */
function pythonModule(path: string, dotted: string): ModulePath | null {
  const dots = /^\.*/.exec(dotted)![0].length;
  const rest = dotted.slice(dots).replace(/\./g, "/");
  if (dots === 0) return { path: rest, exact: false };
  const base = relativePath(dirOf(path), "../".repeat(dots - 1));
  if (base === null) return null;
  return { path: [base, rest].filter((p) => p !== "").join("/"), exact: true };
}

const joinModule = (module: ModulePath, more: string[]): ModulePath => ({
  path: [module.path, ...more].filter((p) => p !== "").join("/"),
  exact: module.exact,
});

export function pythonMounts(path: string, text: string): FileMounts {
  const facts = emptyFacts();
  // Names imported into the file: a module ("import a.b as c") or a name of one.
  const aliases = new Map<string, { module: ModulePath; name: string | null }>();
  for (const m of matches(PY_FROM_IMPORT, text)) {
    const module = pythonModule(path, m[1]);
    if (!module) continue;
    for (const piece of m[2].replace(/[()]/g, "").split(",")) {
      const named = /^\s*(\w+)(?:\s+as\s+(\w+))?\s*$/.exec(piece);
      if (named) aliases.set(named[2] ?? named[1], { module, name: named[1] });
    }
  }
  for (const m of matches(PY_IMPORT_AS, text)) {
    aliases.set(m[2], { module: { path: m[1].replace(/\./g, "/"), exact: false }, name: null });
  }
  for (const [alias, { module, name }] of aliases) {
    if (name !== null) facts.exports.set(alias, { kind: "module", candidates: [{ module, name }] });
  }
  for (const m of matches(PY_CONSTANT, text)) facts.constants.set(m[1], m[3]);

  /** The router a (dotted) name stands for here. */
  const refOf = (expression: string): RouterRef | null => {
    if (!DOTTED.test(expression)) return null;
    const [head, ...rest] = expression.split(".");
    if (rest.length === 0 && facts.routers.has(head)) return local(head);
    const alias = aliases.get(head);
    if (!alias) return null;
    if (alias.name === null) {
      if (rest.length === 0) return null;
      const name = rest.pop()!;
      return { kind: "module", candidates: [{ module: joinModule(alias.module, rest), name }] };
    }
    if (rest.length === 0) {
      return { kind: "module", candidates: [{ module: alias.module, name: alias.name }] };
    }
    const name = rest.pop()!;
    return {
      kind: "module",
      candidates: [{ module: joinModule(alias.module, [alias.name, ...rest]), name }],
    };
  };

  if (
    !/\b(?:APIRouter|FastAPI|Blueprint|Flask|include_router|register_blueprint|mount)\b/.test(text)
  ) {
    return { facts, owner: (at) => refOf(receiverOf(text, at)) };
  }
  const jump = matchTable(text, PYTHON);
  for (const m of matches(PY_ROUTER, text)) {
    const spans = argumentSpans(text, jump, m.index + m[0].length - 1) ?? [];
    const key = m[2] === "APIRouter" ? "prefix" : m[2] === "Blueprint" ? "url_prefix" : null;
    const given = key ? namedArgument(text, jump, spans, key, "=") : undefined;
    const own: Prefix = given === undefined ? "" : given;
    facts.routers.set(m[1], own);
  }
  for (const m of matches(PY_MOUNT, text)) {
    const spans = argumentSpans(text, jump, m.index + m[0].length - 1);
    if (!spans || spans.length === 0) continue;
    const parent = refOf(m[1]);
    // Starlette's mount(path, app); include_router(router, prefix=...);
    // register_blueprint(blueprint, url_prefix=...), which takes the
    // blueprint's own prefix's place.
    const mounting = m[2] === "mount";
    const [childSpan, prefixSpan] = mounting ? [spans[1], spans[0]] : [spans[0], undefined];
    if (!childSpan) continue;
    if (childSpan[1] - childSpan[0] > MAX_EXPRESSION) continue;
    const child = refOf(text.slice(childSpan[0], childSpan[1]));
    if (!child) continue;
    if (mounting) {
      facts.mounts.push({ parent, child, prefix: prefixAt(text, jump, ...prefixSpan!) });
      continue;
    }
    const key = m[2] === "include_router" ? "prefix" : "url_prefix";
    const prefix = namedArgument(text, jump, spans.slice(1), key, "=");
    facts.mounts.push({
      parent,
      child,
      prefix: prefix === undefined ? "" : prefix,
      replaces: key === "url_prefix" && prefix !== undefined,
    });
  }
  return { facts, owner: (at) => refOf(receiverOf(text, at)) };
}

// ---------------------------------------------------------------------------
// Go: gin, echo and chi.
// ---------------------------------------------------------------------------

const GO: Syntax = { quotes: "\"'`", rawQuotes: "`", lineComments: ["//"], blockComments: true };
const GO_FUNC = /\bfunc\b/g;
const GO_ROUTER_PARAM =
  /\b(\w+)[ \t]+\*?(?:\w+\.)?(?:RouterGroup|Engine|Router|Mux|Group|Echo|IRouter|IRoutes|App)\b/g;
const GO_ROUTER_TYPE = /\b(?:RouterGroup|Engine|Router|Mux|Group|Echo|IRouter|IRoutes|App)\b/;
/** Longer parameter lists than this name no router (and are not read). */
const GO_PARAMS_REACH = 1_000;
const GO_NEW_ROUTER =
  /\b(\w+)[ \t]*:?=[ \t]*(?:gin\.(?:Default|New)|echo\.New|chi\.NewRouter|chi\.NewMux|fiber\.New)[ \t]*\(/g;
const GO_GROUP = /\b(\w+)[ \t]*:?=[ \t]*(\w+)\.Group[ \t]*\(/g;
const GO_PASS_GROUP = /\b(?:(\w+)\.)?(\w+)[ \t]*\([ \t]*(\w+)\.Group[ \t]*\(/g;
const GO_PASS_ROUTER = /\b(?:(\w+)\.)?(\w+)[ \t]*\([ \t]*(\w+)[ \t]*\)/g;
const GO_SUBROUTER = /\b(\w+)\.(Route|Group)[ \t]*\(/g;
const GO_MOUNT = /\b(\w+)\.Mount[ \t]*\(/g;
const GO_RETURN = /\breturn[ \t]+(\w+)[ \t]*(?:$|[;}])/gm;
const IDENT = /[A-Za-z_]\w*/y;

export function goMounts(_path: string, text: string): FileMounts {
  const facts = emptyFacts();
  const fileScope = new Map<string, string>();
  // Without a router made, mounted or taken as a parameter here, every
  // route of the file is as written.
  if (!/\.(?:Group|Route|Mount)[ \t]*\(/.test(text) && !GO_ROUTER_TYPE.test(text)) {
    return { facts, owner: () => null };
  }
  const jump = matchTable(text, GO);
  type Scope = { bindings: Map<string, string>; name: string | null };
  const scopes = new Scopes<Scope>();
  const closures = new Map<number, string>();
  const skipBlanks = (i: number) => {
    while (i < text.length && (text[i] === " " || text[i] === "\t")) i++;
    return i;
  };
  const identAt = (i: number) => {
    IDENT.lastIndex = i;
    return IDENT.exec(text)?.[0] ?? null;
  };

  // Functions and closures: their router parameters, bound in their bodies.
  for (const m of matches(GO_FUNC, text)) {
    let i = skipBlanks(m.index + 4);
    let name: string | null = null;
    let params: number;
    if (text[i] === "(") {
      const close = jump[i];
      if (close < 0) continue;
      const after = skipBlanks(close + 1);
      name = identAt(after);
      if (name === null) params = i;
      else params = skipBlanks(after + name.length);
    } else {
      name = identAt(i);
      if (name === null) continue;
      params = skipBlanks(i + name.length);
    }
    if (text[params] === "[" && jump[params] > 0) params = skipBlanks(jump[params] + 1);
    if (text[params] !== "(" || jump[params] < 0) continue;
    // The body opens before the line ends; a function type has none.
    let open = jump[params] + 1;
    for (let n = 0; open < text.length && n < 256 && text[open] !== "{"; n++) {
      const ch = text[open];
      if (ch === "\n" || ch === "," || ch === ")" || ch === ";" || ch === "=") break;
      open = jump[open] > open ? jump[open] + 1 : open + 1;
    }
    if (text[open] !== "{" || jump[open] < 0) continue;
    const bindings = new Map<string, string>();
    let first: string | null = null;
    const list =
      jump[params] - params < GO_PARAMS_REACH ? text.slice(params + 1, jump[params]) : "";
    for (const p of matches(GO_ROUTER_PARAM, list)) {
      const id = open + ":" + p[1];
      facts.routers.set(id, "");
      bindings.set(p[1], id);
      first ??= id;
    }
    scopes.add(open, jump[open], { bindings, name });
    if (first !== null) {
      if (name !== null) facts.functions.set(name, { takes: first });
      closures.set(m.index, first);
    }
  }
  const scopeAt = (at: number): Map<string, string> => scopes.innermost(at)?.bindings ?? fileScope;
  const refOf = (name: string, at: number): RouterRef | null => {
    if (scopes.lost(at)) return null;
    const id = scopes.find(at, (scope) => scope.bindings.get(name)) ?? fileScope.get(name);
    return id !== undefined ? local(id) : null;
  };
  const bind = (name: string, at: number): string => {
    const id = at + ":" + name;
    scopeAt(at).set(name, id);
    facts.routers.set(id, "");
    return id;
  };
  const firstArgument = (open: number): Prefix => {
    const spans = argumentSpans(text, jump, open);
    if (!spans || spans.length === 0) return null;
    if (text.startsWith("func", spans[0][0])) return "";
    return prefixAt(text, jump, ...spans[0]);
  };

  for (const m of matches(GO_NEW_ROUTER, text)) bind(m[1], m.index);
  for (const m of matches(GO_GROUP, text)) {
    const parent = refOf(m[2], m.index);
    const id = bind(m[1], m.index);
    facts.mounts.push({
      parent,
      child: local(id),
      prefix: firstArgument(m.index + m[0].length - 1),
    });
  }
  // A group made on the spot, or a router, handed to a function that fills it.
  for (const m of matches(GO_PASS_GROUP, text)) {
    const parent = refOf(m[3], m.index);
    if (!parent) continue;
    facts.mounts.push({
      parent,
      child: { kind: "function", name: m[2], qualifier: m[1] ?? null, role: "takes" },
      prefix: firstArgument(m.index + m[0].length - 1),
    });
  }
  for (const m of matches(GO_PASS_ROUTER, text)) {
    const parent = refOf(m[3], m.index);
    if (!parent || m[2] === "Group" || m[2] === "Route" || m[2] === "Mount") continue;
    facts.mounts.push({
      parent,
      child: { kind: "function", name: m[2], qualifier: m[1] ?? null, role: "takes" },
      prefix: "",
    });
  }
  // chi: Route(prefix, func(r chi.Router) {...}) and Group(func(r chi.Router) {...}).
  for (const m of matches(GO_SUBROUTER, text)) {
    const spans = argumentSpans(text, jump, m.index + m[0].length - 1);
    if (!spans || spans.length === 0) continue;
    const [s, e] = spans[spans.length - 1];
    const prefix = m[2] === "Route" && spans.length === 2 ? prefixAt(text, jump, ...spans[0]) : "";
    if (m[2] === "Group" && spans.length !== 1) continue;
    const parent = refOf(m[1], m.index);
    const closure = closures.get(s);
    if (closure !== undefined) {
      facts.mounts.push({ parent, child: local(closure), prefix });
      continue;
    }
    const fn = e - s < MAX_EXPRESSION ? /^(?:(\w+)\.)?(\w+)$/.exec(text.slice(s, e)) : null;
    if (fn) {
      facts.mounts.push({
        parent,
        child: { kind: "function", name: fn[2], qualifier: fn[1] ?? null, role: "takes" },
        prefix,
      });
    }
  }
  // chi: Mount(prefix, router) with a router, or a function that makes one.
  for (const m of matches(GO_MOUNT, text)) {
    const spans = argumentSpans(text, jump, m.index + m[0].length - 1);
    if (!spans || spans.length !== 2) continue;
    if (spans[1][1] - spans[1][0] > MAX_EXPRESSION) continue;
    const written = text.slice(...spans[1]);
    const call = /^(?:(\w+)\.)?(\w+)[ \t]*\([ \t]*\)$/.exec(written);
    const child: RouterRef | null = call
      ? { kind: "function", name: call[2], qualifier: call[1] ?? null, role: "returns" }
      : /^\w+$/.test(written)
        ? refOf(written, m.index)
        : null;
    if (child) {
      facts.mounts.push({
        parent: refOf(m[1], m.index),
        child,
        prefix: prefixAt(text, jump, ...spans[0]),
      });
    }
  }
  // A function that makes a router and returns it.
  for (const m of matches(GO_RETURN, text)) {
    const scope = scopes.innermost(m.index);
    const ref = refOf(m[1], m.index);
    if (scope?.name && ref?.kind === "local") {
      facts.functions.set(scope.name, { ...facts.functions.get(scope.name), returns: ref.id });
    }
  }
  return { facts, owner: (at) => refOf(receiverOf(text, at), at) };
}

// ---------------------------------------------------------------------------
// JavaScript and TypeScript: Express (and koa-router's prefix), Fastify's
// plugins.
// ---------------------------------------------------------------------------

const JAVASCRIPT: Syntax = {
  quotes: "'\"`",
  rawQuotes: "",
  lineComments: ["//"],
  blockComments: true,
};
const JS_ROUTER =
  /\b(?:const|let|var)[ \t]+(\w+)[ \t]*=[ \t]*(?:new[ \t]+)?(?:express[ \t]*\.[ \t]*Router|require[ \t]*\([ \t]*['"]express['"][ \t]*\)[ \t]*\.[ \t]*Router|Router|express)[ \t]*\(/g;
const JS_REQUIRE =
  /\b(?:const|let|var)[ \t]+(\w+)[ \t]*=[ \t]*require[ \t]*\([ \t]*(['"])(\.[^'"\n]*)\2[ \t]*\)/g;
const JS_IMPORT_DEFAULT = /\bimport[ \t]+(\w+)[ \t]+from[ \t]*(['"])(\.[^'"\n]*)\2/g;
const JS_IMPORT_NAMED = /\bimport[ \t]*\{([^{}]{0,2000})\}[ \t]*from[ \t]*(['"])(\.[^'"\n]*)\2/g;
const JS_EXPORT_DEFAULT =
  /(?:\bmodule\.exports|\bexport[ \t]+default)[ \t]*=?[ \t]*(\w+)[ \t]*;?[ \t]*$/gm;
const JS_EXPORT_NAMED = /\bexport[ \t]+(?:const|let|var)[ \t]+(\w+)/g;
const JS_USE = /\b(\w+)\.use[ \t]*\(/g;
const JS_CONSTANT = /\b(?:const|let|var)[ \t]+(\w+)[ \t]*=[ \t]*(['"`])([^'"`\n$]*)\2/g;
const SCRIPT_EXTENSIONS = ["", ".js", ".ts", ".mjs", ".cjs", ".jsx", ".tsx"];

/** The files an import of `relative` from `path` may mean. */
function scriptFiles(path: string, relative: string): string[] {
  const base = relativePath(dirOf(path), relative);
  if (base === null) return [];
  return [
    ...SCRIPT_EXTENSIONS.map((ext) => base + ext),
    ...SCRIPT_EXTENSIONS.slice(1).map((ext) => base + "/index" + ext),
  ];
}

export function javascriptMounts(path: string, text: string): FileMounts {
  const facts = emptyFacts();
  const imported = new Map<string, RouterRef>();
  for (const m of matches(JS_REQUIRE, text)) {
    imported.set(m[1], { kind: "export", files: scriptFiles(path, m[3]), name: "default" });
  }
  for (const m of matches(JS_IMPORT_DEFAULT, text)) {
    imported.set(m[1], { kind: "export", files: scriptFiles(path, m[3]), name: "default" });
  }
  for (const m of matches(JS_IMPORT_NAMED, text)) {
    for (const piece of m[1].split(",")) {
      const named = /^\s*(\w+)(?:\s+as\s+(\w+))?\s*$/.exec(piece);
      if (named) {
        imported.set(named[2] ?? named[1], {
          kind: "export",
          files: scriptFiles(path, m[3]),
          name: named[1],
        });
      }
    }
  }
  for (const m of matches(JS_CONSTANT, text)) facts.constants.set(m[1], m[3]);
  const refOf = (name: string): RouterRef | null =>
    facts.routers.has(name) ? local(name) : (imported.get(name) ?? null);
  // Fastify's plugins: functions whose first parameter is the instance
  // their routes are registered on.
  const plugins = new Scopes<{ param: string; id: string }>();
  const refAt = (name: string, at: number): RouterRef | null => {
    if (plugins.lost(at)) return local(lostRouter(facts));
    const id = plugins.find(at, (p) => (p.param === name ? p.id : undefined));
    return id !== undefined ? local(id) : refOf(name);
  };
  const owner = (at: number) => refAt(receiverOf(text, at), at);
  const fastify = /\bregister\b|fastify/i.test(text);
  if (!fastify && !/\b(?:Router|express|use)\b/.test(text)) return { facts, owner };

  const jump = matchTable(text, JAVASCRIPT);
  for (const m of matches(JS_ROUTER, text)) {
    const spans = argumentSpans(text, jump, m.index + m[0].length - 1) ?? [];
    // koa-router: new Router({ prefix: "/api" }).
    const options =
      spans[0] && text[spans[0][0]] === "{" ? argumentSpans(text, jump, spans[0][0]) : null;
    const given = options ? namedArgument(text, jump, options, "prefix", ":") : undefined;
    facts.routers.set(m[1], given === undefined ? "" : given);
  }
  for (const [name, ref] of imported) facts.exports.set(name, ref);
  for (const m of matches(JS_EXPORT_DEFAULT, text)) {
    if (facts.routers.has(m[1]) || imported.has(m[1])) facts.exports.set("default", refOf(m[1])!);
  }
  for (const m of matches(JS_EXPORT_NAMED, text)) {
    if (facts.routers.has(m[1])) facts.exports.set(m[1], local(m[1]));
  }
  for (const m of matches(JS_USE, text)) {
    const spans = argumentSpans(text, jump, m.index + m[0].length - 1);
    if (!spans || spans.length === 0) continue;
    const [ls, le] = spans[spans.length - 1];
    if (le - ls > MAX_EXPRESSION) continue;
    const last = text.slice(ls, le);
    const required = /^require[ \t]*\([ \t]*(['"])(\.[^'"\n]*)\1[ \t]*\)$/.exec(last);
    const child: RouterRef | null = required
      ? { kind: "export", files: scriptFiles(path, required[2]), name: "default" }
      : refOf(last);
    if (!child) continue;
    let prefix: Prefix = "";
    if (spans.length > 1) {
      // A path as written, put together, or a constant's; a router's or a
      // middleware's name before the router is no path.
      const [s, e] = spans[0];
      const first = text.slice(s, e);
      const written = prefixAt(text, jump, s, e);
      const lone = written !== null && typeof written !== "string" && written.parts.length === 1;
      if (!lone || facts.constants.has(first)) prefix = written;
      else if (/^[A-Z][A-Z0-9_]*$|prefix|path|base|route|url/i.test(first) && !refOf(first)) {
        prefix = written;
      }
    }
    facts.mounts.push({ parent: refOf(m[1]), child, prefix });
  }
  if (fastify) readPlugins(path, text, jump, facts, imported, plugins, refAt);
  return { facts, owner };
}

const JS_FUNCTION = /\bfunction\b[ \t]*\*?[ \t]*(\w*)[ \t]*\(/g;
const JS_ARROW = /=>/g;
const JS_REGISTER = /\b(\w+)[ \t]*\.[ \t]*register[ \t]*\(/g;
const JS_EXPORTED =
  /(?:\bmodule\.exports[ \t]*=|\bexport[ \t]+default\b|\bexport\b(?=[ \t]+(?:async[ \t]+)?function\b))[ \t]*/g;
const JS_EXPORTED_CONST = /\bexport[ \t]+(?:const|let|var)[ \t]+(\w+)/g;
const JS_BINDING_BEFORE =
  /(?:const|let|var)[ \t]+(\w+)(?:[ \t]*:[^=\n]{0,150})?[ \t]*=[ \t]*(?:async[ \t]+)?$/;
/** fastify-plugin's wrapper: the prefix a register() gives is not applied to what it wraps. */
const JS_PLUGIN_WRAPPER = /^(?:fp|fastifyPlugin)[ \t]*\($/;
const JS_RETURN_TYPE = /\)[ \t]*:[\w$.<>[\]|, \t]{1,150}$/;
/** How far a function's parameters, and its body after them, are read. */
const JS_SIGNATURE_REACH = 300;

type ScriptFunction = {
  /** Where the function's expression starts ("async" included) and ends. */
  start: number;
  end: number;
  body: number;
  name: string | null;
  param: string;
};

function readPlugins(
  path: string,
  text: string,
  jump: Int32Array,
  facts: MountFacts,
  imported: Map<string, RouterRef>,
  plugins: Scopes<{ param: string; id: string }>,
  refAt: (name: string, at: number) => RouterRef | null,
): void {
  // The opening bracket of each closing one, for arrow functions' parameters.
  const opener = new Map<number, number>();
  for (let i = 0; i < text.length; i++) {
    if (jump[i] > i) {
      if (text[i] === "(") opener.set(jump[i], i);
      i = text[i] === "(" || text[i] === "[" || text[i] === "{" ? i : jump[i];
    }
  }
  const fns: ScriptFunction[] = [];
  const skipBlanks = (i: number) => {
    while (i < text.length && /\s/.test(text[i])) i++;
    return i;
  };
  const firstParam = (open: number): string | null => {
    if (jump[open] < 0 || jump[open] - open > JS_SIGNATURE_REACH) return null;
    return /^\s*(\w+)/.exec(text.slice(open + 1, jump[open]))?.[1] ?? null;
  };
  const asyncBefore = (at: number) => {
    const before = /(?:^|\W)(async[ \t]+)$/.exec(text.slice(Math.max(0, at - 8), at));
    return before ? at - before[1].length : at;
  };
  for (const m of matches(JS_FUNCTION, text)) {
    const open = m.index + m[0].length - 1;
    const param = firstParam(open);
    if (param === null) continue;
    // The body opens after the parameters, past a return type.
    let body = jump[open] + 1;
    while (body < text.length && body - open < JS_SIGNATURE_REACH && text[body] !== "{") {
      if (text[body] === ";") break;
      body = jump[body] > body ? jump[body] + 1 : body + 1;
    }
    if (text[body] !== "{" || jump[body] < 0) continue;
    fns.push({ start: asyncBefore(m.index), end: jump[body] + 1, body, name: m[1] || null, param });
  }
  for (const m of matches(JS_ARROW, text)) {
    let close = m.index;
    while (close > 0 && /[ \t]/.test(text[close - 1])) close--;
    // Past a return type: async (fastify, opts): Promise<void> => {...}.
    const from = Math.max(0, close - JS_SIGNATURE_REACH);
    const typed = text[close - 1] === ")" ? null : JS_RETURN_TYPE.exec(text.slice(from, close));
    if (typed) close = from + typed.index + 1;
    let start: number;
    let param: string | null;
    if (text[close - 1] === ")") {
      const open = opener.get(close - 1);
      if (open === undefined) continue;
      param = firstParam(open);
      start = open;
    } else {
      let from = close;
      while (from > 0 && close - from < 64 && /[\w$]/.test(text[from - 1])) from--;
      param = from < close ? text.slice(from, close) : null;
      start = from;
    }
    const body = skipBlanks(m.index + 2);
    if (param === null || text[body] !== "{" || jump[body] < 0) continue;
    start = asyncBefore(start);
    const name = JS_BINDING_BEFORE.exec(text.slice(Math.max(0, start - 200), start))?.[1] ?? null;
    fns.push({ start, end: jump[body] + 1, body, name, param });
  }
  fns.sort((a, b) => a.start - b.start);
  const startingAt = new Map(fns.map((f) => [f.start, f]));
  const named = new Map<string, ScriptFunction>();
  for (const f of fns) if (f.name !== null) named.set(f.name, f);

  const ids = new Map<ScriptFunction, string>();
  const pluginOf = (f: ScriptFunction, lost = false): string => {
    let id = ids.get(f);
    if (id === undefined) {
      id = lost ? lostRouter(facts) : "plugin:" + f.start;
      facts.routers.set(id, lost ? null : "");
      ids.set(f, id);
    }
    return id;
  };
  /** The function written at a place, or the one a name there stands for. */
  const functionAt = (s: number, e: number): ScriptFunction | undefined => {
    const f = startingAt.get(s);
    if (f && f.end === e) return f;
    return e - s < 64 && /^\w+$/.test(text.slice(s, e)) ? named.get(text.slice(s, e)) : undefined;
  };

  // Exported functions are plugins another file may register.
  for (const m of matches(JS_EXPORTED, text)) {
    const at = m.index + m[0].length;
    const f = startingAt.get(at);
    const bare = /^(\w+)[ \t]*;?[ \t]*$/m.exec(text.slice(at, at + 64));
    const exported = f ?? (bare ? named.get(bare[1]) : undefined);
    if (!exported) continue;
    const isDefault = !/^export[ \t]+(?:async|function)/.test(m[0] + text.slice(at, at + 8));
    if (isDefault) facts.exports.set("default", local(pluginOf(exported)));
    else if (exported.name !== null) facts.exports.set(exported.name, local(pluginOf(exported)));
  }
  for (const m of matches(JS_EXPORTED_CONST, text)) {
    const f = named.get(m[1]);
    if (f) facts.exports.set(m[1], local(pluginOf(f)));
  }

  type Pending = { receiver: string; at: number; child: RouterRef; prefix: Prefix };
  const pending: Pending[] = [];
  for (const m of matches(JS_REGISTER, text)) {
    const spans = argumentSpans(text, jump, m.index + m[0].length - 1);
    if (!spans || spans.length === 0 || spans.length > 2) continue;
    const [s, e] = spans[0];
    let prefix: Prefix = "";
    if (spans.length === 2) {
      // An options object without a prefix adds none; options built elsewhere may hold one.
      const options =
        text[spans[1][0]] === "{" && jump[spans[1][0]] === spans[1][1] - 1
          ? argumentSpans(text, jump, spans[1][0])
          : null;
      const given = options ? namedArgument(text, jump, options, "prefix", ":") : null;
      prefix = given === undefined ? "" : given;
    }
    const written = e - s < MAX_EXPRESSION ? text.slice(s, e) : "";
    const required = /^(?:require|import)[ \t]*\([ \t]*(['"])(\.[^'"\n]*)\1[ \t]*\)$/.exec(written);
    const f = functionAt(s, e);
    let child: RouterRef | null = null;
    if (f) child = local(pluginOf(f));
    else if (required) {
      child = { kind: "export", files: scriptFiles(path, required[2]), name: "default" };
    } else if (/^\w+$/.test(written) && imported.has(written)) child = imported.get(written)!;
    else {
      const wrapper = /^[\w.]+[ \t]*\(/.exec(written);
      const wrapped = wrapper ? startingAt.get(skipBlanks(s + wrapper[0].length)) : undefined;
      if (wrapped && JS_PLUGIN_WRAPPER.test(wrapper![0])) {
        // fastify-plugin: its routes are the parent's own.
        child = local(pluginOf(wrapped));
        prefix = "";
      } else if (prefix !== "") {
        // Plugins made inside what cannot be read: their routes' prefix is not known.
        for (const g of fns) if (g.start >= s && g.end <= e) pluginOf(g, true);
      }
    }
    if (child) pending.push({ receiver: m[1], at: m.index, child, prefix });
  }

  for (const f of fns) {
    const id = ids.get(f);
    if (id !== undefined) plugins.add(f.body, f.end, { param: f.param, id });
  }
  for (const p of pending) {
    facts.mounts.push({ parent: refAt(p.receiver, p.at), child: p.child, prefix: p.prefix });
  }
}

// ---------------------------------------------------------------------------
// PHP: Laravel's (and Lumen's) route groups.
// ---------------------------------------------------------------------------

const PHP: Syntax = { quotes: "'\"", lineComments: ["//", "#"], blockComments: true };
const PHP_GROUP = /(?:::|->)[ \t]*group[ \t]*\(/g;
const PHP_CHAIN_PREFIX =
  /(?:::|->)[ \t]*prefix[ \t]*\([ \t]*(?:(['"])([^'"\n]*)\1|[^()]*)[ \t]*\)/g;
const PHP_FILE =
  /^(?:base_path[ \t]*\([ \t]*|__DIR__[ \t]*\.[ \t]*)(['"])([^'"\n]+\.php)\1[ \t]*\)?$/;
/** How far back a group's chain (Route::prefix('x')->middleware(...)) is read. */
const PHP_CHAIN_LOOK_BACK = 300;

export function phpMounts(path: string, text: string): FileMounts {
  const facts = emptyFacts();
  facts.routers.set("", "");
  // Laravel serves routes/api.php under /api unless the application mounts it otherwise.
  if (/(?:^|\/)routes\/api\.php$/.test(path)) {
    facts.mounts.push({ parent: null, child: local(""), prefix: "/api", fallback: true });
  }
  const groups = new Scopes<string>();
  const owner = (at: number): RouterRef =>
    local(groups.lost(at) ? lostRouter(facts) : (groups.innermost(at) ?? ""));
  if (!/group/.test(text)) return { facts, owner };
  const jump = matchTable(text, PHP);
  for (const m of matches(PHP_GROUP, text)) {
    const open = m.index + m[0].length - 1;
    const spans = argumentSpans(text, jump, open);
    if (!spans) continue;
    // The chain before ->group: the statement it starts, read back to its start.
    let start = m.index;
    while (start > 0 && m.index - start < PHP_CHAIN_LOOK_BACK && !";{}".includes(text[start - 1])) {
      start--;
    }
    const prefixes: Prefix[] = [];
    for (const p of matches(PHP_CHAIN_PREFIX, text.slice(start, m.index)))
      prefixes.push(p[2] ?? null);
    const [s0] = spans[0] ?? [open + 1];
    const list = text[s0] === "[" ? s0 : text.startsWith("array", s0) ? text.indexOf("(", s0) : -1;
    if (list >= 0 && jump[list] > 0) {
      const given = namedArgument(
        text,
        jump,
        argumentSpans(text, jump, list) ?? [],
        "prefix",
        "=>",
      );
      if (given !== undefined) prefixes.push(given);
    }
    const prefix = prefixes.reduce<Prefix>(
      (a, b) => (a === null || b === null ? null : joinPrefix(a, b)),
      "",
    );
    const parent = owner(m.index);
    const file = spans
      .map(([s, e]) => (e - s < MAX_EXPRESSION ? PHP_FILE.exec(text.slice(s, e)) : null))
      .find((f) => f !== null);
    if (file) {
      const target = file[2].replace(/^(?:\.\.\/|\.\/|\/)+/, "");
      facts.mounts.push({ parent, child: { kind: "file", path: target }, prefix });
      continue;
    }
    // The closure's body is the group: a function's braces, or an arrow
    // function (fn () => ...) whole.
    for (const [s, e] of spans) {
      const head = text.slice(s, s + 20);
      let body = s;
      let end = e;
      if (/^(?:static[ \t]+)?function\b/.test(head)) {
        while (body < e && text[body] !== "{") body = jump[body] > body ? jump[body] + 1 : body + 1;
        if (text[body] !== "{" || jump[body] < 0) break;
        end = jump[body];
      } else if (!/^(?:static[ \t]+)?fn\b/.test(head)) continue;
      const id = "group:" + body;
      facts.routers.set(id, "");
      groups.add(body, end, id);
      facts.mounts.push({ parent, child: local(id), prefix });
      break;
    }
  }
  return { facts, owner };
}

/** Prefixes of nested groups or scopes, one after the other. */
function joinPrefix(a: Prefix, b: Prefix): Prefix {
  if (a === null || b === null) return null;
  if (a === "") return b;
  if (b === "") return a;
  const parts = (p: Exclude<Prefix, null>) => (typeof p === "string" ? [p] : p.parts);
  return { parts: [...parts(a), "/", ...parts(b)] };
}

// ---------------------------------------------------------------------------
// Ruby: Rails' (and Sinatra's) blocks, by their indentation.
// ---------------------------------------------------------------------------

const RUBY_BLOCK =
  /^([ \t]*)(namespace|scope|resources|resource|member|collection|concern|constraints|controller|defaults)\b([^\n]*)$/;
const RUBY_DO = /\bdo(?:[ \t]*\|[^|\n]*\|)?[ \t]*$/;
const RUBY_BLOCK_WORDS = new Set([
  "namespace",
  "scope",
  "resources",
  "resource",
  "member",
  "collection",
  "concern",
  "constraints",
  "controller",
  "defaults",
]);

/** The path a block's opening line puts before its routes; null when it cannot be read. */
/** A line's code without a comment at its end (one that holds no quotation mark). */
function withoutComment(line: string): string {
  const hash = line.lastIndexOf("#");
  return hash >= 0 && !/['"]/.test(line.slice(hash)) ? line.slice(0, hash) : line;
}

function rubyBlockPrefix(keyword: string, args: string): Prefix {
  switch (keyword) {
    case "namespace":
    case "scope": {
      const path = /\bpath:[ \t]*[:'"]\/?([\w/-]*)/.exec(args);
      if (path) return "/" + path[1];
      const first = /^[ \t(]*(?::(\w+)|(['"])\/?([^'"]*)\2)/.exec(args);
      if (first) {
        const name = first[1] ?? first[3];
        // Optional parts such as "(:locale)" name no one path.
        return /[()*]/.test(name) ? null : "/" + name;
      }
      // scope module: "admin" and the like change no path.
      return keyword === "scope" ? "" : null;
    }
    case "constraints":
    case "controller":
    case "defaults":
      return "";
    default:
      // resources, member, collection and concerns place their routes by
      // rules of their own: none of theirs comes out.
      return null;
  }
}

export function rubyMounts(_path: string, text: string): FileMounts {
  const facts = emptyFacts();
  // Blocks by number: where their routes stand, the block around them and
  // the path they put before those routes. A block becomes a router of the
  // file only once a route is found in it (or in a block inside it).
  type Block = { start: number; end: number; parent: number; prefix: Prefix; id: string | null };
  const all: Block[] = [];
  const stack: { indent: number; block: number }[] = [];
  let lineStart = 0;
  while (lineStart <= text.length) {
    let lineEnd = text.indexOf("\n", lineStart);
    if (lineEnd < 0) lineEnd = text.length;
    let first = lineStart;
    while (
      first < lineEnd &&
      (text[first] === " " || text[first] === "\t" || text[first] === "\r")
    ) {
      first++;
    }
    const indent = first - lineStart;
    if (first < lineEnd && text[first] !== "#") {
      while (stack.length > 0 && stack[stack.length - 1].indent >= indent) {
        all[stack.pop()!.block].end = lineStart;
      }
      const block = RUBY_BLOCK_WORDS.has(text.slice(first, first + 12).replace(/\W.*$/s, ""))
        ? RUBY_BLOCK.exec(text.slice(lineStart, lineEnd))
        : null;
      if (block && RUBY_DO.test(withoutComment(block[3]))) {
        all.push({
          start: lineEnd,
          end: text.length,
          parent: stack.length > 0 ? stack[stack.length - 1].block : -1,
          prefix: rubyBlockPrefix(block[2], block[3]),
          id: null,
        });
        stack.push({ indent, block: all.length - 1 });
      }
    }
    lineStart = lineEnd + 1;
  }
  // Blocks open in line order and nest, as the spans must.
  const blocks = new Scopes<number>();
  all.forEach((b, i) => blocks.add(b.start, b.end, i));
  const routerOf = (index: number): string => {
    const b = all[index];
    if (b.id === null) {
      b.id = "block:" + b.start;
      facts.routers.set(b.id, "");
      const parent = b.parent >= 0 ? local(routerOf(b.parent)) : null;
      facts.mounts.push({ parent, child: local(b.id), prefix: b.prefix });
    }
    return b.id;
  };
  return {
    facts,
    owner: (at) => {
      if (blocks.lost(at)) return local(lostRouter(facts));
      const index = blocks.innermost(at);
      return index === undefined ? null : local(routerOf(index));
    },
  };
}

// ---------------------------------------------------------------------------
// Rust: Rocket's mount and actix's scopes, by handler name; axum's nested
// and merged routers.
// ---------------------------------------------------------------------------

const RUST: Syntax = { quotes: '"', lineComments: ["//"], blockComments: true };
const RUST_FN = /\bfn[ \t]+(\w+)/g;
const RUST_MOUNT = /\.mount[ \t]*\(/g;
const RUST_SCOPE = /\bweb::scope[ \t]*\(/g;
const RUST_ROUTES = /^routes![ \t]*[[(]([^\])]*)[\])]$/;
/** How far after its attribute a handler's "fn" may stand. */
const ATTRIBUTE_REACH = 2_000;

const handlerRef = (path: string): RouterRef => {
  const parts = path.trim().split("::");
  return {
    kind: "function",
    name: parts[parts.length - 1],
    qualifier: parts.length > 1 ? parts[parts.length - 2] : null,
    role: "handles",
  };
};

/** axum's Router::new(), Router::<State>::new(): the head of a chain of calls. */
const RUST_ROUTER_NEW =
  /\b(?:axum::)?Router[ \t]*(?:::[ \t]*<(?:[^<>\n]|<[^<>\n]*>){0,200}>[ \t]*)?::[ \t]*new[ \t]*\([ \t]*\)/g;
/** A router variable's calls: app.route(...), app.nest(...). */
const RUST_NAMED_CHAIN =
  /\b([A-Za-z_]\w*)[ \t\r\n]*\.[ \t]*(?:route|nest|nest_service|merge)[ \t]*\(/g;
const RUST_LET = /\blet[ \t]+(?:mut[ \t]+)?(\w+)[ \t]*(?::[^=;\n]{0,200})?=[ \t\r\n]*/g;
const RUST_CONSTANT =
  /\b(?:const|static)[ \t]+([A-Za-z_]\w*)[ \t]*:[ \t]*&(?:'static[ \t]+)?str[ \t]*=[ \t]*"([^"\\\n]*)"/g;
/** How far past its name a function's body may open. */
const RUST_SIGNATURE_REACH = 1_000;

export function rustMounts(_path: string, text: string): FileMounts {
  const facts = emptyFacts();
  const fns: { at: number; name: string }[] = [];
  for (const m of matches(RUST_FN, text)) {
    fns.push({ at: m.index, name: m[1] });
    facts.routers.set("fn:" + m[1], "");
    facts.functions.set(m[1], { handles: "fn:" + m[1] });
  }
  for (const m of matches(RUST_CONSTANT, text)) facts.constants.set(m[1], m[2]);
  // The router each .route() call registers on, by the place of its ".".
  const routeCalls = new Map<number, string>();
  const nested = new Scopes<true>();
  // Only an attribute (#[get("/x")]) marks the function after it; a
  // router's .route() call is placed by the chain it stands in.
  const owner = (at: number): RouterRef | null => {
    if (!text.startsWith("#[", at)) {
      const router = routeCalls.get(at);
      if (router !== undefined) return local(router);
      // A route in what a nest() mounts, on a router not told: no path.
      return nested.innermost(at) || nested.lost(at) ? local(lostRouter(facts)) : null;
    }
    let lo = 0;
    let hi = fns.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (fns[mid].at < at) lo = mid + 1;
      else hi = mid;
    }
    const fn = fns[lo];
    return fn && fn.at - at <= ATTRIBUTE_REACH ? local("fn:" + fn.name) : null;
  };
  if (!/\.mount|web::scope|Router|\.route[ \t]*\(/.test(text)) return { facts, owner };
  const jump = matchTable(text, RUST);
  /** Past blanks and comments between the calls of a chain. */
  const skipGap = (i: number) => {
    while (i < text.length) {
      if (/\s/.test(text[i])) i++;
      else if (text[i] === "/" && jump[i] > i) i = jump[i] + 1;
      else break;
    }
    return i;
  };
  for (const m of matches(RUST_MOUNT, text)) {
    const spans = argumentSpans(text, jump, m.index + m[0].length - 1);
    if (!spans || spans.length !== 2) continue;
    const list = RUST_ROUTES.exec(text.slice(...spans[1]));
    if (!list) continue;
    const prefix = prefixAt(text, jump, ...spans[0]);
    for (const name of list[1].split(",")) {
      if (name.trim() !== "") facts.mounts.push({ parent: null, child: handlerRef(name), prefix });
    }
  }
  // web::scope("/api").service(handler).route("/x", ...).service(web::scope("/inner")...).
  const taken = new Set<number>();
  const readScope = (at: number, outer: Prefix, depth: number) => {
    taken.add(at);
    const open = text.indexOf("(", at);
    const spans = argumentSpans(text, jump, open);
    if (!spans || spans.length !== 1 || depth > 16) return;
    const prefix = joinPrefix(outer, prefixAt(text, jump, ...spans[0]));
    // A router of its own only for a scope that registers routes itself.
    let id: string | null = null;
    let i = jump[open] + 1;
    for (;;) {
      i = skipGap(i);
      const call = /^\.[ \t]*(\w+)[ \t]*\(/.exec(text.slice(i, i + 64));
      if (!call) return;
      const callOpen = i + call[0].length - 1;
      if (jump[callOpen] < 0) return;
      const args = argumentSpans(text, jump, callOpen) ?? [];
      if (call[1] === "route") {
        if (id === null) {
          id = "scope:" + at;
          facts.routers.set(id, "");
          facts.mounts.push({ parent: null, child: local(id), prefix });
        }
        routeCalls.set(i, id);
      }
      if (call[1] === "service" && args.length === 1) {
        const written = text.slice(...args[0]);
        if (/^web::scope[ \t]*\(/.test(written)) readScope(args[0][0], prefix, depth + 1);
        else if (/^\w+(?:::\w+)*$/.test(written)) {
          facts.mounts.push({ parent: null, child: handlerRef(written), prefix });
        }
      }
      i = jump[callOpen] + 1;
    }
  };
  for (const m of matches(RUST_SCOPE, text)) {
    if (!taken.has(m.index)) readScope(m.index, "", 0);
  }

  // axum: chains of calls on a router, which nest() and merge() mount
  // under another's; a router held by a variable, or made and returned by
  // a function (here or in another file).
  const heads = new Map<number, { id: string; after: number }>();
  for (const m of matches(RUST_ROUTER_NEW, text)) {
    const id = "router:" + m.index;
    facts.routers.set(id, "");
    heads.set(m.index, { id, after: m.index + m[0].length });
  }
  const bindings = new Map<string, { at: number; id: string }[]>();
  const boundAt = (name: string, at: number): string | null => {
    const list = bindings.get(name);
    if (!list) return null;
    let found: string | null = null;
    for (let lo = 0, hi = list.length; lo < hi;) {
      const mid = (lo + hi) >> 1;
      if (list[mid].at < at) {
        found = list[mid].id;
        lo = mid + 1;
      } else hi = mid;
    }
    return found;
  };
  for (const m of matches(RUST_LET, text)) {
    const at = m.index + m[0].length;
    const head = heads.get(at);
    const name = head ? null : /^(\w+)\b/.exec(text.slice(at, at + 64))?.[1];
    const id = head ? head.id : name ? boundAt(name, m.index) : null;
    if (id === null) continue;
    const list = bindings.get(m[1]) ?? [];
    list.push({ at: m.index, id });
    bindings.set(m[1], list);
  }
  const chainEnds = new Map<number, string>();
  const nestSpans: [number, number][] = [];
  /** What a nest() or merge() mounts: a router made there, a variable's, a function's. */
  const childOf = (s: number, e: number): RouterRef | null => {
    const head = heads.get(s);
    if (head) return local(head.id);
    if (e - s > MAX_EXPRESSION) return null;
    const written = text.slice(s, e);
    const variable = /^(\w+)(?:[ \t]*\.[ \t]*clone[ \t]*\([ \t]*\))?$/.exec(written);
    if (variable) {
      const id = boundAt(variable[1], s);
      return id === null ? null : local(id);
    }
    const call = /^(?:(?:\w+::)*?(\w+)::)?(\w+)[ \t]*\(/.exec(written);
    if (!call || call[2] === "new") return null;
    return { kind: "function", name: call[2], qualifier: call[1] ?? null, role: "returns" };
  };
  const walk = (from: number, id: string | null) => {
    let i = from;
    for (;;) {
      const dot = skipGap(i);
      const call = /^\.[ \t]*(\w+)[ \t]*\(/.exec(text.slice(dot, dot + 64));
      if (!call) break;
      const open = dot + call[0].length - 1;
      if (jump[open] < 0) break;
      const spans = argumentSpans(text, jump, open) ?? [];
      if (call[1] === "route" && id !== null) routeCalls.set(dot, id);
      const nest = call[1] === "nest" || call[1] === "nest_service";
      if ((nest && spans.length === 2) || (call[1] === "merge" && spans.length === 1)) {
        const [s, e] = spans[spans.length - 1];
        nestSpans.push([s, e]);
        const child = childOf(s, e);
        if (child) {
          facts.mounts.push({
            parent: id === null ? null : local(id),
            child,
            prefix: nest ? prefixAt(text, jump, ...spans[0]) : "",
          });
        }
      }
      i = jump[open] + 1;
    }
    if (id !== null) chainEnds.set(i, id);
  };
  for (const head of heads.values()) walk(head.after, head.id);
  for (const m of matches(RUST_NAMED_CHAIN, text)) {
    walk(m.index + m[1].length, boundAt(m[1], m.index));
  }
  nestSpans.sort((a, b) => a[0] - b[0]);
  for (const [s, e] of nestSpans) nested.add(s, e, true);

  // A function returns the router its body ends with.
  fns.forEach(({ at, name }, n) => {
    // A signature ends before the next function's: each is read once.
    const reach = Math.min(fns[n + 1]?.at ?? text.length, at + RUST_SIGNATURE_REACH);
    let open = at;
    while (open < reach && text[open] !== "{") {
      if (text[open] === ";") break;
      open = jump[open] > open ? jump[open] + 1 : open + 1;
    }
    if (text[open] !== "{" || jump[open] < 0 || !text.slice(at, open).includes("Router")) return;
    let tail = jump[open];
    while (tail > open && /\s/.test(text[tail - 1])) tail--;
    let id = chainEnds.get(tail) ?? null;
    if (id === null) {
      let start = tail;
      while (start > open && tail - start < 64 && /\w/.test(text[start - 1])) start--;
      if (start < tail) id = boundAt(text.slice(start, tail), start);
    }
    if (id !== null) facts.functions.set(name, { ...facts.functions.get(name), returns: id });
  });
  return { facts, owner };
}

/** The reader of routers and mounts for a file's extension, if its frameworks have them. */
export const mountReaders: Record<string, (path: string, text: string) => FileMounts> = {
  py: pythonMounts,
  go: goMounts,
  ts: javascriptMounts,
  tsx: javascriptMounts,
  js: javascriptMounts,
  jsx: javascriptMounts,
  mjs: javascriptMounts,
  cjs: javascriptMounts,
  php: phpMounts,
  rb: rubyMounts,
  rs: rustMounts,
};
