// How large a value comes to when written out as JSON, measured without
// writing it. Read by the mock importers and the GitHub analysis, which both
// build example bodies from outside documents.

type JsonMap = { [key: string]: unknown };

/**
 * What a value comes to when written out as JSON: its values, the bytes of
 * its compact text, and for the text indented by two spaces per level (as
 * the importers write bodies) the line breaks it holds and the bytes its
 * indentation adds when it stands at the top. The same value one level
 * deeper adds two more spaces on each of its line breaks, so these figures
 * hold wherever a shared value is written.
 */
type Written = { values: number; bytes: number; breaks: number; indent: number; depth: number };
type WrittenLimits = { values: number; bytes: number; depth: number; indented: boolean };

/** The compact JSON length of a value that is not a container (a lower bound for strings). */
function leafBytes(value: unknown): number {
  if (typeof value === "string") return value.length + 2;
  if (value === null || value === undefined) return 4;
  return String(value).length;
}

const leaf = (value: unknown): Written => ({
  values: 1,
  bytes: leafBytes(value),
  breaks: 0,
  indent: 0,
  depth: 0,
});

/**
 * What a value comes to when written out in full (itself included), or null
 * past any of the limits (or past `depth` levels). The byte limit holds for
 * the indented text when `indented` is set, else for the compact one.
 * Resolved documents share subtrees, so a small tree in memory can stand for
 * an enormous text; this measures the text without writing it, visiting
 * each subtree once.
 */
function measureWritten(value: unknown, limits: WrittenLimits): Written | null {
  const total = (m: Written) => m.bytes + (limits.indented ? m.indent : 0);
  if (typeof value !== "object" || value === null) {
    const m = leaf(value);
    return total(m) > limits.bytes ? null : m;
  }
  const sizes = new Map<object, Written>();
  const stack: { node: object; level: number; expanded: boolean }[] = [
    { node: value, level: 0, expanded: false },
  ];
  const children = (node: object): unknown[] =>
    Array.isArray(node) ? node : Object.values(node as JsonMap);
  while (stack.length > 0) {
    const top = stack[stack.length - 1];
    if (sizes.has(top.node)) {
      stack.pop();
      continue;
    }
    if (!top.expanded) {
      // A path deeper than the limit is too deep already (and a cycle, which
      // a YAML alias can make, ends here too).
      if (top.level > limits.depth) return null;
      top.expanded = true;
      for (const child of children(top.node)) {
        if (typeof child === "object" && child !== null && !sizes.has(child)) {
          stack.push({ node: child, level: top.level + 1, expanded: false });
        }
      }
      continue;
    }
    stack.pop();
    const list = children(top.node);
    const isMap = !Array.isArray(top.node);
    const count = list.length;
    let values = 1;
    // Brackets and the commas between members.
    let bytes = 2 + Math.max(0, count - 1);
    // Written indented, a container with members puts each member and its
    // closing bracket on a line of their own: a break and two spaces per
    // level before each, and a blank after each key's colon.
    let breaks = count > 0 ? count + 1 : 0;
    let indent = count > 0 ? 3 * count + 1 + (isMap ? count : 0) : 0;
    let depth = 0;
    if (isMap) {
      // Each key, its quotation marks and its colon.
      for (const key of Object.keys(top.node)) bytes += key.length + 3;
    }
    for (const child of list) {
      // Every child is measured before its parent.
      const m = typeof child === "object" && child !== null ? sizes.get(child)! : leaf(child);
      values += m.values;
      bytes += m.bytes;
      // One level deeper than its container.
      indent += m.indent + 2 * m.breaks;
      breaks += m.breaks;
      depth = Math.max(depth, typeof child === "object" && child !== null ? m.depth + 1 : 0);
    }
    const m = { values, bytes, breaks, indent, depth };
    if (values > limits.values || total(m) > limits.bytes || depth > limits.depth) return null;
    sizes.set(top.node, m);
  }
  return sizes.get(value)!;
}

/**
 * How many values a value holds when written out in full (itself included),
 * or Infinity past `maxValues` values or `maxDepth` levels.
 */
export function writtenSize(value: unknown, maxValues: number, maxDepth: number): number {
  const m = measureWritten(value, {
    values: maxValues,
    bytes: Infinity,
    depth: maxDepth,
    indented: false,
  });
  return m ? m.values : Infinity;
}

/**
 * How many characters a value comes to when written out in full as JSON
 * indented by two spaces (`JSON.stringify(value, null, 2)`; a lower bound
 * when strings need escapes), or Infinity past `maxBytes` or `maxDepth`
 * levels.
 */
export function writtenBytes(value: unknown, maxBytes: number, maxDepth: number): number {
  const m = measureWritten(value, {
    values: Infinity,
    bytes: maxBytes,
    depth: maxDepth,
    indented: true,
  });
  return m ? m.bytes + m.indent : Infinity;
}
