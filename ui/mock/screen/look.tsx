// What the mock screens' forms share: the method toggles, sections, the port
// and path fields, and the classes of their inputs, labels, errors and buttons.
import type { ReactNode } from "react";
import { methodDotColor } from "../../shell/methodColors";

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
