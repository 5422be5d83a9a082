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
