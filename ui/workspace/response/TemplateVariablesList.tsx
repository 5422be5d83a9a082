// Which nodes have a stored result that templates can read, with the
// expressions that reach into it.
import { useExecutionStore } from "../run/executionStore";

export function TemplateVariablesList() {
  const responses = useExecutionStore((s) => s.responses);
  const ids = Object.keys(responses);
  if (ids.length === 0) return null;
  return (
    <div className="flex flex-col gap-1 text-zinc-800 dark:text-zinc-100">
      <div className="text-[11px] font-semibold uppercase tracking-wide text-zinc-500 dark:text-zinc-400">
        Variables disponibles
      </div>
      <div className="flex max-h-40 flex-col gap-1 overflow-y-auto">
        {ids.map((id) => {
          const result = responses[id];
          const body = typeof result.body === "string" ? result.body : "";
          const hints = ["$prev.status", "$prev.headers.X-*"];
          if (body.startsWith("{") || body.startsWith("[")) {
            hints.push("$prev.body", "$prev.body.path.to.field");
          }
          return (
            <details key={id} className="rounded-md bg-zinc-50 px-2 py-1 dark:bg-zinc-900">
              <summary className="cursor-pointer select-none font-mono text-[11px]">
                {id.slice(0, 8) + "(" + result.status + ")"}
              </summary>
              <ul className="mt-1 flex flex-col gap-0.5 font-mono text-[11px] text-emerald-700 dark:text-emerald-400">
                {hints.map((h) => (
                  <li key={h}>{h}</li>
                ))}
              </ul>
            </details>
          );
        })}
      </div>
    </div>
  );
}
