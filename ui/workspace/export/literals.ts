// How each exported language writes a text or a JSON value so that the
// program reads back exactly that value: quoted data must never end a string
// early, start a substitution or become code.

/** A shell word in double quotes: backslash, double quote, dollar and backtick escaped. */
export function quoted(text: string): string {
  return '"' + text.replace(/[\\"$`]/g, "\\$&") + '"';
}

/**
 * A JSON string, which is also a valid Python and JavaScript string literal:
 * every line break, control character, quote and backslash comes escaped.
 */
export function jsonString(text: string): string {
  return JSON.stringify(text);
}

/**
 * A Rust string literal. Line breaks are escaped too, so that the literal
 * stays on one line and indenting the program never changes its value.
 */
export function rustString(text: string): string {
  let out = '"';
  for (const ch of text) {
    const cp = ch.codePointAt(0)!;
    if (ch === "\\") out += "\\\\";
    else if (ch === '"') out += '\\"';
    else if (ch === "\n") out += "\\n";
    else if (ch === "\r") out += "\\r";
    else if (ch === "\t") out += "\\t";
    else if (cp < 0x20 || cp === 0x7f) out += "\\u{" + cp.toString(16) + "}";
    // A lone surrogate has no Rust form; the text could not be sent as typed anyway.
    else if (cp >= 0xd800 && cp <= 0xdfff) out += "\\u{fffd}";
    else out += ch;
  }
  return out + '"';
}

/** An object written member by member in a chosen order, which plain objects cannot keep. */
export class OrderedObject {
  readonly entries: [string, unknown][] = [];
  private readonly index = new Map<string, number>();

  /** Sets a member; a key seen before keeps its place and takes the new value. */
  set(key: string, value: unknown): this {
    const at = this.index.get(key);
    if (at === undefined) {
      this.index.set(key, this.entries.length);
      this.entries.push([key, value]);
    } else {
      this.entries[at][1] = value;
    }
    return this;
  }

  get size(): number {
    return this.entries.length;
  }
}

export type JsonStyle = {
  /** Blanks per level; 0 writes the compact form. */
  indent: number;
  /** How a member name is written (a JSON string unless said otherwise). */
  key?: (name: string) => string;
  /** How true, false and null are written (as in JSON unless said otherwise). */
  literal?: (value: boolean | null) => string;
};

/**
 * Writes a value the way JSON.stringify lays it out, with the member names
 * and literals of the target language. Plain objects give their members in
 * the script's own order; `OrderedObject` in its own.
 */
export function formatJson(value: unknown, style: JsonStyle): string {
  const key = style.key ?? jsonString;
  const literal = style.literal ?? ((v: boolean | null) => String(v));
  const colon = style.indent > 0 ? ": " : ":";
  const write = (v: unknown, depth: number): string => {
    if (v === null || v === undefined) return literal(null);
    if (typeof v === "boolean") return literal(v);
    if (typeof v === "number") return Number.isFinite(v) ? JSON.stringify(v) : literal(null);
    if (typeof v === "string") return jsonString(v);
    const members: string[] = Array.isArray(v)
      ? v.map((item) => write(item, depth + 1))
      : (v instanceof OrderedObject ? v.entries : Object.entries(v as object)).map(
          ([name, item]) => key(name) + colon + write(item, depth + 1),
        );
    const [open, close] = Array.isArray(v) ? ["[", "]"] : ["{", "}"];
    if (members.length === 0) return open + close;
    if (style.indent === 0) return open + members.join(",") + close;
    const inner = "\n" + " ".repeat(style.indent * (depth + 1));
    const outer = "\n" + " ".repeat(style.indent * depth);
    return open + inner + members.join("," + inner) + outer + close;
  };
  return write(value, 0);
}

/** Python's True, False and None in place of JSON's literals. */
export const pythonLiteral = (v: boolean | null) => (v === null ? "None" : v ? "True" : "False");

/**
 * A JavaScript member name: bare when it is an identifier, quoted otherwise.
 * "__proto__" is written computed, the one form that makes it a member.
 */
export function javascriptKey(name: string): string {
  if (name === "__proto__") return '["__proto__"]';
  return /^[A-Za-z_][A-Za-z0-9_]*$/.test(name) ? name : jsonString(name);
}

// Rust's JSON macro expands recursively, and a literal with more values than
// this stops compiling at the compiler's default recursion limit.
const JSON_MACRO_VALUES = 32;

/**
 * The argument of Rust's JSON macro for a JSON text, keeping its layout, with
 * every string rewritten as a Rust literal and every integer given a type it
 * fits. Null when the macro could not take it (too large, or holding a value
 * Rust has no exact literal for); the caller then sends the text itself.
 */
export function rustJsonMacroArgument(json: string): string | null {
  const token =
    /\s+|"(?:[^"\\]|\\.)*"|-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?|true|false|null|[{}[\]:,]/gy;
  let out = "";
  let values = 0;
  let at = 0;
  for (let m = token.exec(json); m && m.index === at; m = token.exec(json)) {
    const t = m[0];
    at = token.lastIndex;
    if (/^\s/.test(t)) {
      out += t.replace(/\r\n?/g, "\n");
    } else if (t.startsWith('"')) {
      const decoded = JSON.parse(t) as string;
      if (/[\ud800-\udfff]/.test(decoded.replace(/[\ud800-\udbff][\udc00-\udfff]/g, ""))) {
        return null;
      }
      if (!/^\s*:/.test(json.slice(at))) values++;
      out += rustString(decoded);
    } else if (/^-?\d/.test(t)) {
      values++;
      const number = rustNumber(t);
      if (number === null) return null;
      out += number;
    } else {
      if (t === "{" || t === "[" || t === "true" || t === "false" || t === "null") values++;
      out += t;
    }
  }
  if (at !== json.length || values > JSON_MACRO_VALUES) return null;
  return out;
}

const I32 = [-(2n ** 31n), 2n ** 31n - 1n];
const I64 = [-(2n ** 63n), 2n ** 63n - 1n];
const U64_MAX = 2n ** 64n - 1n;

// An unsuffixed integer literal is an i32 to Rust, and one out of that range
// does not compile.
function rustNumber(t: string): string | null {
  if (/[.eE]/.test(t)) return Number.isFinite(Number(t)) ? t : null;
  const n = BigInt(t);
  if (n >= I32[0] && n <= I32[1]) return t;
  if (n >= I64[0] && n <= I64[1]) return t + "i64";
  if (n >= 0n && n <= U64_MAX) return t + "u64";
  return t + ".0";
}
