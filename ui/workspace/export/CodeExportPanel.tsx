// The code export's side panel: the canvas's requests as text in one of five
// languages, coloured, with line numbers, to copy or to save as a file.
import { useEffect, useRef, useState } from "react";
import { downloadText } from "../../shell/download";
import { countOf, inNumber } from "../../shell/words";
import { useEnvironmentStore } from "../environments/environmentStore";
import type { FlowEdge, FlowNode, HeaderPair } from "../records";
import { EXPORT_LANGUAGES, exportLanguage, exportText, type LanguageKey } from "./buildExportText";
import { CodeView } from "./CodeView";
import {
  exportRequestOf,
  exportSources,
  type ExportRequest,
  type ExportSource,
} from "./exportRequests";
import { CloseButton } from "../../shell/CloseButton";

const COPIED_MS = 2000;

const HIGHLIGHT_STYLE = `
.hl-comment { color: #6b7280; }
.hl-comment-text { color: #9ca3af; }
.hl-string { color: #059669; }
.hl-keyword { color: #7c3aed; font-weight: 600; }
.hl-number { color: #d97706; }
.dark .hl-string { color: #34d399; }
.dark .hl-keyword { color: #a78bfa; }
.dark .hl-number { color: #fbbf24; }
`;

const actionButton =
  "flex-1 rounded-md border border-zinc-200 px-3 py-1.5 text-xs font-medium text-zinc-700 hover:bg-zinc-100 " +
  "dark:border-zinc-700 dark:text-zinc-200 dark:hover:bg-zinc-800";

export type CodeExportPanelProps = { nodes: FlowNode[]; edges: FlowEdge[]; onClose(): void };

/** How long the canvas stays still before the text follows it. */
export const QUIET_MS = 300;

const sameItems = (a: unknown[], b: unknown[]) =>
  a.length === b.length && a.every((item, i) => item === b[i]);

/**
 * The requests the canvas exports, the same list while none of the data
 * they come from changed: moving, selecting or measuring a node rebuilds
 * nothing.
 */
function useExportRequests(nodes: FlowNode[], edges: FlowEdge[]): ExportRequest[] {
  const last = useRef<{ data: unknown[]; requests: ExportRequest[] } | null>(null);
  const sources: ExportSource[] = exportSources(nodes, edges);
  const data = sources.flatMap(({ head, call }) => [head.data, call.data]);
  if (!last.current || !sameItems(last.current.data, data))
    last.current = { data, requests: sources.map(exportRequestOf) };
  return last.current.requests;
}

type Built = {
  requests: ExportRequest[];
  language: LanguageKey;
  vars: HeaderPair[] | null;
  text: string;
};

/**
 * The text: anew at once for another language or switch, which the user
 * waits for; after an edit of the canvas or the variables, once they have
 * been still for QUIET_MS, so that a large body is never rebuilt between
 * two keys or two frames of a drag. `current` is the text as it is now,
 * for copying and saving.
 */
function useExportText(
  requests: ExportRequest[],
  language: LanguageKey,
  vars: HeaderPair[] | null,
) {
  const build = (): Built => ({
    requests,
    language,
    vars,
    text: exportText(requests, language, vars),
  });
  const [built, setBuilt] = useState(build);
  let shown = built;
  if (built.language !== language || (built.vars === null) !== (vars === null)) {
    shown = build();
    setBuilt(shown);
  }
  const stale = shown.requests !== requests || shown.vars !== vars;
  useEffect(() => {
    if (!stale) return;
    const timer = setTimeout(
      () => setBuilt({ requests, language, vars, text: exportText(requests, language, vars) }),
      QUIET_MS,
    );
    return () => clearTimeout(timer);
  }, [stale, requests, language, vars]);
  return {
    text: shown.text,
    current: () => (stale ? exportText(requests, language, vars) : shown.text),
  };
}

export function CodeExportPanel({ nodes, edges, onClose }: CodeExportPanelProps) {
  const [language, setLanguage] = useState<LanguageKey>("curl");
  const [resolve, setResolve] = useState(true);
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(copiedTimer.current), []);
  // Variables edited while the panel is open show too.
  const vars = useEnvironmentStore((s) => s.getActiveVars());

  const requests = useExportRequests(nodes, edges);
  const count = requests.length;
  const { text, current } = useExportText(requests, language, resolve ? vars : null);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(current());
    } catch {
      return;
    }
    setCopied(true);
    clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  return (
    <aside
      aria-label="Exportar código"
      className="flex h-full w-80 flex-col border-l border-zinc-200 bg-white text-zinc-800 shadow-xl dark:border-zinc-800 dark:bg-zinc-950 dark:text-zinc-100"
    >
      <style>{HIGHLIGHT_STYLE}</style>
      <header className="flex items-center justify-between border-b border-zinc-200 px-4 py-3 dark:border-zinc-800">
        <h2 className="text-sm font-semibold">Exportar código</h2>
        <CloseButton onClose={onClose} />
      </header>

      <div className="flex min-h-0 flex-1 flex-col gap-3 p-4">
        <p className="text-xs text-zinc-500 dark:text-zinc-400">
          {countOf(count, "endpoint", "endpoints") + " " + inNumber(count, "detectado")} en el
          canvas
        </p>

        <div role="tablist" className="flex gap-1 rounded-lg bg-zinc-100 p-1 dark:bg-zinc-900">
          {EXPORT_LANGUAGES.map((l) => (
            <button
              key={l.key}
              type="button"
              role="tab"
              aria-selected={l.key === language}
              onClick={() => setLanguage(l.key)}
              className={
                "flex-1 rounded-md px-1 py-1 text-[11px] font-medium " +
                (l.key === language
                  ? "bg-white text-zinc-900 shadow-sm dark:bg-zinc-700 dark:text-white"
                  : "text-zinc-500 hover:text-zinc-800 dark:text-zinc-400 dark:hover:text-zinc-100")
              }
            >
              {l.label}
            </button>
          ))}
        </div>

        <CodeView text={text} language={language} />

        <label className="flex items-center gap-2 text-xs text-zinc-600 dark:text-zinc-300">
          <input
            type="checkbox"
            checked={resolve}
            onChange={(e) => setResolve(e.target.checked)}
            className="accent-emerald-500"
          />
          Resolver variables con valores actuales
        </label>

        <div className="flex gap-2">
          <button type="button" className={actionButton} onClick={() => void copy()}>
            {copied ? "✓ Copiado" : "Copiar"}
          </button>
          <button
            type="button"
            className={actionButton}
            onClick={() => downloadText("request." + exportLanguage(language).extension, current())}
          >
            Descargar
          </button>
        </div>
      </div>
    </aside>
  );
}
