// A method's badges in the page's lists: the filled one of the mock screens
// (colours written out) and the outlined one of the GitHub import (Tailwind
// colour families, with their dark shades). Its dot is the canvas's colour
// from `methodColors.ts`, so a method's dot is the same in lists and on nodes.
import { methodDotColor, NEUTRAL_COLOR } from "./methodColors";

type Outlined = { text: string; badge: string; dot: string };

// Tailwind needs every class written out whole.
const families: Record<string, Outlined> = {
  emerald: {
    text: "text-emerald-600 dark:text-emerald-400",
    badge: "bg-emerald-50 border-emerald-200 dark:bg-emerald-900/20 dark:border-emerald-800",
    dot: "bg-emerald-500",
  },
  blue: {
    text: "text-blue-600 dark:text-blue-400",
    badge: "bg-blue-50 border-blue-200 dark:bg-blue-900/20 dark:border-blue-800",
    dot: "bg-blue-500",
  },
  amber: {
    text: "text-amber-600 dark:text-amber-400",
    badge: "bg-amber-50 border-amber-200 dark:bg-amber-900/20 dark:border-amber-800",
    dot: "bg-amber-500",
  },
  red: {
    text: "text-red-600 dark:text-red-400",
    badge: "bg-red-50 border-red-200 dark:bg-red-900/20 dark:border-red-800",
    dot: "bg-red-500",
  },
  violet: {
    text: "text-violet-600 dark:text-violet-400",
    badge: "bg-violet-50 border-violet-200 dark:bg-violet-900/20 dark:border-violet-800",
    dot: "bg-violet-500",
  },
  zinc: {
    text: "text-zinc-600 dark:text-zinc-400",
    badge: "bg-zinc-100 border-zinc-200 dark:bg-zinc-800 dark:border-zinc-700",
    dot: "bg-zinc-400",
  },
};

/** Per method: the filled badge's background and text, and the outlined badge's family. */
const table: Record<string, { badge: string; text: string; family: string }> = {
  GET: { badge: "#d1fae5", text: "#059669", family: "emerald" },
  POST: { badge: "#dbeafe", text: "#2563eb", family: "blue" },
  PUT: { badge: "#ffedd5", text: "#c2410c", family: "amber" },
  PATCH: { badge: "#f5f3ff", text: "#6d28d9", family: "amber" },
  DELETE: { badge: "#fee2e2", text: "#dc2626", family: "red" },
  UPDATE: { badge: "#fef3c7", text: "#d97706", family: "violet" },
};

export type MethodLook = {
  /** The dot colour of the system (the canvas's). */
  dot: string;
  /** The filled badge: background, text on it, and the method written alone in colour. */
  badge: string;
  badgeText: string;
  text: string;
  /** The outlined badge's classes. */
  outlined: Outlined;
};

/** A method's look; a method outside the table gets the neutral one. */
export function methodLook(method: string): MethodLook {
  const known = Object.prototype.hasOwnProperty.call(table, method) ? table[method] : null;
  return {
    dot: methodDotColor(method),
    badge: known?.badge ?? "#f4f4f5",
    text: known?.text ?? NEUTRAL_COLOR,
    badgeText: known?.text ?? "#18181b",
    outlined: families[known?.family ?? "zinc"],
  };
}

export function MethodBadge({
  method,
  outlined: isOutlined = false,
}: {
  method: string;
  outlined?: boolean;
}) {
  const look = methodLook(method);
  return isOutlined ? (
    <span
      className={
        "inline-flex shrink-0 items-center rounded border px-1.5 py-px font-mono text-[10px] font-bold " +
        look.outlined.text +
        " " +
        look.outlined.badge
      }
    >
      {method}
    </span>
  ) : (
    <span
      className="rounded px-1.5 py-0.5 font-mono text-[10px] font-bold"
      style={{ background: look.badge, color: look.badgeText }}
    >
      {method}
    </span>
  );
}
