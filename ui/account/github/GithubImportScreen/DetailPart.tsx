// A titled part of an endpoint's details, and the part that lists its
// parameters with their types and whether each is required.
import type { ReactNode } from "react";

export function Part({
  title,
  extra,
  children,
}: {
  title: string;
  extra?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section>
      <h3 className="mb-2 flex items-center gap-2 text-xs font-semibold text-zinc-500 dark:text-zinc-400">
        {title}
        {extra}
      </h3>
      {children}
    </section>
  );
}

export function ParamList({
  title,
  rows,
}: {
  title: string;
  rows: { name: string; type: string; required: boolean }[];
}) {
  return (
    <Part title={title + " (" + rows.length + ")"}>
      <ul className="divide-y divide-zinc-100 rounded-md border border-zinc-200 dark:divide-zinc-800 dark:border-zinc-800">
        {rows.map((row, i) => (
          <li key={row.name + i} className="flex items-center gap-3 px-3 py-1.5 text-xs">
            <span className="font-mono font-medium">{row.name}</span>
            <span className="text-zinc-500 dark:text-zinc-400">{row.type}</span>
            {row.required && (
              <span className="ml-auto rounded bg-red-50 px-1.5 text-[10px] font-semibold text-red-600 dark:bg-red-900/20 dark:text-red-400">
                Requerido
              </span>
            )}
          </li>
        ))}
      </ul>
    </Part>
  );
}
