// The method colours of the system, shared by the canvas and the mock screens.

export type MethodColor = { dot: string; from: string; to: string };

export const MethodColors = {
  GET: { dot: "#10b981", from: "#34d399", to: "#059669" },
  POST: { dot: "#3b82f6", from: "#60a5fa", to: "#2563eb" },
  PUT: { dot: "#f97316", from: "#fb923c", to: "#ea580c" },
  PATCH: { dot: "#8b5cf6", from: "#a78bfa", to: "#7c3aed" },
  DELETE: { dot: "#ef4444", from: "#f87171", to: "#dc2626" },
  UPDATE: { dot: "#f59e0b", from: "#fbbf24", to: "#d97706" },
} as const satisfies Record<string, MethodColor>;

export type KnownMethod = keyof typeof MethodColors;
export const KNOWN_METHODS = Object.keys(MethodColors) as KnownMethod[];

/** Dot and handles of URL nodes. */
export const URL_NODE_COLOR = "#10b981";
/** Unknown methods, and run buttons that are sending or locked. */
export const NEUTRAL_COLOR = "#a1a1aa";

/**
 * The colour row of a stored method: an absent method counts as "GET"; a
 * method outside the table has none. Matching is exact, as the table is keyed
 * by the values the system writes.
 */
export function methodColor(method: string | undefined): MethodColor | undefined {
  const key = method ?? "GET";
  return Object.prototype.hasOwnProperty.call(MethodColors, key)
    ? MethodColors[key as KnownMethod]
    : undefined;
}

/** The dot colour of a method, the neutral grey when it is outside the table. */
export function methodDotColor(method: string | undefined): string {
  return methodColor(method)?.dot ?? NEUTRAL_COLOR;
}
