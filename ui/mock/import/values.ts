// Reading the trees that JSON and YAML produce. Documents come from
// outside, so every step checks the kind of value it is about to use: a
// document of the wrong shape must end in one of the importers' own messages,
// never in a type error thrown from deep inside.

export type JsonMap = { [key: string]: unknown };

export function isMap(value: unknown): value is JsonMap {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A map's own member; inherited names such as "constructor" are not members. */
export function member(value: unknown, key: string): unknown {
  return isMap(value) && Object.prototype.hasOwnProperty.call(value, key) ? value[key] : undefined;
}

export function hasMember(value: unknown, key: string): boolean {
  return isMap(value) && Object.prototype.hasOwnProperty.call(value, key);
}

/** Sets a member; a key named "__proto__" becomes a member like any other. */
export function setMember(map: JsonMap, key: string, value: unknown): void {
  if (key === "__proto__") {
    Object.defineProperty(map, key, {
      value,
      enumerable: true,
      writable: true,
      configurable: true,
    });
  } else {
    map[key] = value;
  }
}

/**
 * A scalar as text. YAML types "summary: 2024" as a number, so
 * numbers and booleans count as their written form; anything else as empty.
 */
export function textOf(value: unknown): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  return "";
}

/** Ends an import with a message for the user. */
export function fail(message: string): never {
  throw new Error(message);
}

/**
 * How many values a value holds when written out in full (itself included),
 * or Infinity past `maxValues` values or `maxDepth` levels. Resolved documents
 * share subtrees, so a small tree in memory can stand for an enormous text;
 * this measures the text without writing it, visiting each subtree once.
 */
export function writtenSize(value: unknown, maxValues: number, maxDepth: number): number {
  if (typeof value !== "object" || value === null) return 1;
  const sizes = new Map<object, { values: number; depth: number }>();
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
      if (top.level > maxDepth) return Infinity;
      top.expanded = true;
      for (const child of children(top.node)) {
        if (typeof child === "object" && child !== null && !sizes.has(child)) {
          stack.push({ node: child, level: top.level + 1, expanded: false });
        }
      }
      continue;
    }
    stack.pop();
    let values = 1;
    let depth = 0;
    for (const child of children(top.node)) {
      // Every child is measured before its parent.
      const m = typeof child === "object" && child !== null ? sizes.get(child)! : null;
      values += m ? m.values : 1;
      depth = Math.max(depth, m ? m.depth + 1 : 0);
    }
    if (values > maxValues || depth > maxDepth) return Infinity;
    sizes.set(top.node, { values, depth });
  }
  return sizes.get(value)!.values;
}
