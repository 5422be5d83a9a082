// The mock screens' colours, icons and small shared controls.
import type { ReactNode } from "react";
import { methodDotColor, NEUTRAL_COLOR } from "../../workspace/records/colors";
import { Icon, type IconProps } from "../../shell/icons";

const badges: Record<string, { badge: string; text: string }> = {
  GET: { badge: "#d1fae5", text: "#059669" },
  POST: { badge: "#dbeafe", text: "#2563eb" },
  PUT: { badge: "#ffedd5", text: "#c2410c" },
  PATCH: { badge: "#f5f3ff", text: "#6d28d9" },
  DELETE: { badge: "#fee2e2", text: "#dc2626" },
  UPDATE: { badge: "#fef3c7", text: "#d97706" },
};

/** Dot, badge and text colour of a method; a method outside the table gets the neutral ones. */
export function methodLook(method: string) {
  const known = Object.prototype.hasOwnProperty.call(badges, method) ? badges[method] : null;
  return {
    dot: methodDotColor(method),
    badge: known?.badge ?? "#f4f4f5",
    text: known?.text ?? NEUTRAL_COLOR,
    badgeText: known?.text ?? "#18181b",
  };
}

export function MethodBadge({ method }: { method: string }) {
  const look = methodLook(method);
  return (
    <span
      className="rounded px-1.5 py-0.5 font-mono text-[10px] font-bold"
      style={{ background: look.badge, color: look.badgeText }}
    >
      {method}
    </span>
  );
}

/** The six method toggles of the forms; a chosen one is filled with its dot colour. */
export function MethodToggles({
  methods,
  chosen,
  onToggle,
}: {
  methods: string[];
  chosen: string[];
  onToggle(method: string): void;
}) {
  return (
    <div className="flex flex-wrap gap-1.5" role="group" aria-label="Métodos">
      {methods.map((m) => {
        const on = chosen.includes(m);
        return (
          <button
            key={m}
            type="button"
            aria-pressed={on}
            onClick={() => onToggle(m)}
            className={
              "rounded-md border px-2 py-1 font-mono text-[11px] font-semibold transition-colors " +
              (on
                ? "border-transparent text-white"
                : "border-zinc-200 text-zinc-500 hover:border-zinc-300 dark:border-zinc-700 dark:text-zinc-400")
            }
            style={on ? { background: methodDotColor(m) } : undefined}
          >
            {m}
          </button>
        );
      })}
    </div>
  );
}

/** Removes the method when chosen, else appends it at the end. */
export const toggled = (chosen: string[], method: string) =>
  chosen.includes(method) ? chosen.filter((m) => m !== method) : [...chosen, method];

export function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="rounded-xl border border-zinc-200 bg-white p-4 dark:border-zinc-800 dark:bg-zinc-900">
      <h3 className="mb-3 text-[11px] font-semibold uppercase tracking-wider text-zinc-500 dark:text-zinc-400">
        {title}
      </h3>
      {children}
    </section>
  );
}

export const input =
  "w-full rounded-md border border-zinc-200 bg-white px-2.5 py-1.5 text-xs text-zinc-800 outline-none " +
  "placeholder:text-zinc-400 focus:border-emerald-400 dark:border-zinc-700 dark:bg-zinc-950 dark:text-zinc-100 dark:placeholder:text-zinc-500";

export const label = "mb-1 block text-[11px] font-medium text-zinc-600 dark:text-zinc-300";

export const errorText = "mt-1 text-[11px] text-red-600 dark:text-red-400";

export const primaryButton =
  "inline-flex items-center justify-center gap-1.5 rounded-lg bg-zinc-900 px-3 py-1.5 text-xs font-semibold text-white " +
  "hover:bg-zinc-700 disabled:cursor-not-allowed disabled:opacity-50 dark:bg-zinc-100 dark:text-zinc-900 dark:hover:bg-zinc-300";

export const secondaryButton =
  "inline-flex items-center justify-center gap-1.5 rounded-lg border border-zinc-200 px-3 py-1.5 text-xs font-medium " +
  "text-zinc-700 hover:bg-zinc-50 disabled:cursor-not-allowed disabled:opacity-50 dark:border-zinc-700 dark:text-zinc-200 dark:hover:bg-zinc-800";

export const iconButton =
  "inline-flex items-center justify-center rounded-md p-1.5 text-zinc-500 hover:bg-zinc-100 hover:text-zinc-800 " +
  "dark:text-zinc-400 dark:hover:bg-zinc-800 dark:hover:text-zinc-100";

export const StarIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="m12 3 2.8 5.7 6.2.9-4.5 4.4 1 6.2-5.5-2.9-5.5 2.9 1-6.2L3 9.6l6.2-.9z" />
  </Icon>
);

export const CopyIcon = (p: IconProps) => (
  <Icon {...p}>
    <rect x="9" y="9" width="12" height="12" rx="2" />
    <path d="M5 15H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1h10a1 1 0 0 1 1 1v1" />
  </Icon>
);

export const DownloadIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M12 4v12M7 11l5 5 5-5M4 20h16" />
  </Icon>
);

export const TrashIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M4 7h16M10 11v6M14 11v6M6 7l1 13h10l1-13M9 7V4h6v3" />
  </Icon>
);

export const SearchIcon = (p: IconProps) => (
  <Icon {...p}>
    <circle cx="11" cy="11" r="7" />
    <path d="m20 20-3.5-3.5" />
  </Icon>
);

export const StopIcon = (p: IconProps) => (
  <Icon {...p} fill="currentColor" stroke="none">
    <rect x="6" y="6" width="12" height="12" rx="2" />
  </Icon>
);

export const ChevronIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="m9 6 6 6-6 6" />
  </Icon>
);

export const UploadIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M12 20V8M7 13l5-5 5 5M4 4h16" />
  </Icon>
);

/** "Puerto" and "Ruta" (a fixed "/" before it), with an error under each when given. */
export function PortAndPath({
  port,
  path,
  onPort,
  onPath,
  errors = {},
  placeholders = {},
}: {
  port: string;
  path: string;
  onPort(text: string): void;
  onPath(text: string): void;
  errors?: { port?: string; path?: string };
  placeholders?: { port?: string; path?: string };
}) {
  return (
    <div className="flex gap-3">
      <label className="w-40">
        <span className={label}>Puerto</span>
        <input
          className={input}
          inputMode="numeric"
          placeholder={placeholders.port}
          value={port}
          onChange={(e) => onPort(e.target.value)}
        />
        {errors.port && <p className={errorText}>{errors.port}</p>}
      </label>
      <label className="flex-1">
        <span className={label}>Ruta</span>
        <span className="flex items-center gap-1">
          <span className="font-mono text-xs text-zinc-400">/</span>
          <input
            className={input}
            placeholder={placeholders.path}
            value={path}
            onChange={(e) => onPath(e.target.value)}
          />
        </span>
        {errors.path && <p className={errorText}>{errors.path}</p>}
      </label>
    </div>
  );
}
