// Marks, icons and the method badge of the GitHub import screen.
import type { ReactNode } from "react";
import { CloseIcon, Icon, type IconProps } from "../../shell/icons";

export const BackArrow = (p: IconProps) => (
  <Icon {...p}>
    <path d="M19 12H5M12 19l-7-7 7-7" />
  </Icon>
);

export const ChevronRight = (p: IconProps) => (
  <Icon {...p}>
    <path d="m9 18 6-6-6-6" />
  </Icon>
);

export const RefreshIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M21 12a9 9 0 0 1-15.5 6.2L3 16M3 12a9 9 0 0 1 15.5-6.2L21 8M21 3v5h-5M3 21v-5h5" />
  </Icon>
);

export const CheckIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M20 6 9 17l-5-5" />
  </Icon>
);

export const RepoIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M4 19.5v-15A2.5 2.5 0 0 1 6.5 2H20v20H6.5a2.5 2.5 0 0 1 0-5H20" />
  </Icon>
);

type MethodLook = { text: string; badge: string; dot: string };

const family = (text: string, badge: string, dot: string): MethodLook => ({ text, badge, dot });

// Tailwind needs every class written out whole.
const looks: Record<string, MethodLook> = {
  GET: family(
    "text-emerald-600 dark:text-emerald-400",
    "bg-emerald-50 border-emerald-200 dark:bg-emerald-900/20 dark:border-emerald-800",
    "bg-emerald-500",
  ),
  POST: family(
    "text-blue-600 dark:text-blue-400",
    "bg-blue-50 border-blue-200 dark:bg-blue-900/20 dark:border-blue-800",
    "bg-blue-500",
  ),
  PUT: family(
    "text-amber-600 dark:text-amber-400",
    "bg-amber-50 border-amber-200 dark:bg-amber-900/20 dark:border-amber-800",
    "bg-amber-500",
  ),
  DELETE: family(
    "text-red-600 dark:text-red-400",
    "bg-red-50 border-red-200 dark:bg-red-900/20 dark:border-red-800",
    "bg-red-500",
  ),
  UPDATE: family(
    "text-violet-600 dark:text-violet-400",
    "bg-violet-50 border-violet-200 dark:bg-violet-900/20 dark:border-violet-800",
    "bg-violet-500",
  ),
};
looks.PATCH = looks.PUT;
const otherLook = family(
  "text-zinc-600 dark:text-zinc-400",
  "bg-zinc-100 border-zinc-200 dark:bg-zinc-800 dark:border-zinc-700",
  "bg-zinc-400",
);

export const methodLook = (method: string) =>
  Object.prototype.hasOwnProperty.call(looks, method) ? looks[method] : otherLook;

export function MethodBadge({ method }: { method: string }) {
  const look = methodLook(method);
  return (
    <span
      className={
        "inline-flex shrink-0 items-center rounded border px-1.5 py-px font-mono text-[10px] font-bold " +
        look.text +
        " " +
        look.badge
      }
    >
      {method}
    </span>
  );
}

export function Badge({ tone, children }: { tone: "grey" | "amber"; children: ReactNode }) {
  return (
    <span
      className={
        "rounded px-1 text-[9px] font-semibold " +
        (tone === "amber"
          ? "bg-amber-100 text-amber-700 dark:bg-amber-900/30 dark:text-amber-400"
          : "bg-zinc-100 text-zinc-500 dark:bg-zinc-800 dark:text-zinc-400")
      }
    >
      {children}
    </span>
  );
}

export function CloseButton({ onClick }: { onClick(): void }) {
  return (
    <button
      type="button"
      aria-label="Cerrar"
      onClick={onClick}
      className="rounded p-1 text-zinc-500 hover:bg-zinc-100 dark:text-zinc-400 dark:hover:bg-zinc-800"
    >
      <CloseIcon size={14} />
    </button>
  );
}
