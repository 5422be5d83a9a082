// How large a value comes to when written out as JSON, measured without
// writing it. Read by the mock importers and the GitHub analysis, which both
// build example bodies from outside documents.

type JsonMap = { [key: string]: unknown };

/** What a value comes to when written out as JSON. */
type Written = { values: number; bytes: number; depth: number };
type WrittenLimits = { values: number; bytes: number; depth: number };

/** The compact JSON length of a value that is not a container (a lower bound for strings). */
function leafBytes(value: unknown): number {
  if (typeof value === "string") return value.length + 2;
  if (value === null || value === undefined) return 4;
  return String(value).length;
}

/**
 * What a value comes to when written out in full (itself included): its
 * values and its compact JSON bytes, or null past any of the limits (or past
 * `depth` levels). Resolved documents share subtrees, so a small tree in
 * memory can stand for an enormous text; this measures the text without
 * writing it, visiting each subtree once.
 */
function measureWritten(value: unknown, limits: WrittenLimits): Written | null {
  if (typeof value !== "object" || value === null) {
    const bytes = leafBytes(value);
    return bytes > limits.bytes ? null : { values: 1, bytes, depth: 0 };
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
      // parsed text never holds, ends here too).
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
    let values = 1;
    // Brackets and the commas between members.
    let bytes = 2 + Math.max(0, list.length - 1);
    let depth = 0;
    if (!Array.isArray(top.node)) {
      // Each key, its quotation marks and its colon.
      for (const key of Object.keys(top.node)) bytes += key.length + 3;
    }
    for (const child of list) {
      // Every child is measured before its parent.
      const m = typeof child === "object" && child !== null ? sizes.get(child)! : null;
      values += m ? m.values : 1;
      bytes += m ? m.bytes : leafBytes(child);
      depth = Math.max(depth, m ? m.depth + 1 : 0);
    }
    if (values > limits.values || bytes > limits.bytes || depth > limits.depth) return null;
    sizes.set(top.node, { values, bytes, depth });
  }
  return sizes.get(value)!;
}

/**
 * How many values a value holds when written out in full (itself included),
 * or Infinity past `maxValues` values or `maxDepth` levels.
 */
export function writtenSize(value: unknown, maxValues: number, maxDepth: number): number {
  const m = measureWritten(value, { values: maxValues, bytes: Infinity, depth: maxDepth });
  return m ? m.values : Infinity;
}

/**
 * How many bytes a value comes to when written out in full as compact JSON
 * (what indentation adds comes on top), or Infinity past `maxBytes` bytes or
 * `maxDepth` levels.
 */
export function writtenBytes(value: unknown, maxBytes: number, maxDepth: number): number {
  const m = measureWritten(value, { values: Infinity, bytes: maxBytes, depth: maxDepth });
  return m ? m.bytes : Infinity;
}
