// The code export's side panel: the canvas's requests as text in one of five
// languages, coloured, with line numbers, to copy or to save as a file.
import { useEffect, useMemo, useRef, useState } from "react";
import { downloadText } from "../../shell/download";
import { CloseIcon } from "../../shell/icons";
import { countOf, inNumber } from "../../shell/words";
import { useEnvironmentStore } from "../environments/environmentStore";
import type { FlowEdge, FlowNode } from "../records";
import {
  buildExportText,
  EXPORT_LANGUAGES,
  exportLanguage,
  type LanguageKey,
} from "./buildExportText";
import { collectExportRequests } from "./exportRequests";
import { highlightCode } from "./highlightCode";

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

export function CodeExportPanel({ nodes, edges, onClose }: CodeExportPanelProps) {
  const [language, setLanguage] = useState<LanguageKey>("curl");
  const [resolve, setResolve] = useState(true);
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(copiedTimer.current), []);
  // Variables edited while the panel is open show at once too.
  const vars = useEnvironmentStore((s) => s.getActiveVars());

  const count = useMemo(() => collectExportRequests(nodes, edges).length, [nodes, edges]);
  const text = useMemo(
    () => buildExportText(nodes, edges, language, resolve, vars),
    [nodes, edges, language, resolve, vars],
  );
  const markup = useMemo(() => highlightCode(text, language), [text, language]);
  const lineCount = text.split("\n").length;

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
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
        <button
          type="button"
          aria-label="Cerrar"
          className="rounded p-1 text-zinc-500 hover:bg-zinc-100 dark:hover:bg-zinc-800"
          onClick={onClose}
        >
          <CloseIcon size={13} />
        </button>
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

        <div
          data-testid="export-code"
          className="flex min-h-0 flex-1 overflow-auto rounded-lg border border-zinc-200 bg-zinc-50 font-mono text-[11px] leading-5 dark:border-zinc-800 dark:bg-zinc-900"
        >
          <pre
            aria-hidden="true"
            className="sticky left-0 select-none border-r border-zinc-200 bg-zinc-50 py-2 pr-2 text-right text-zinc-400 dark:border-zinc-800 dark:bg-zinc-900 dark:text-zinc-600"
            style={{ minWidth: `${String(lineCount).length + 3}ch` }}
          >
            {Array.from({ length: lineCount }, (_, i) => i + 1).join("\n")}
          </pre>
          {/* Safe as markup: highlightCode escapes every character it takes from the text. */}
          <pre
            className="flex-1 whitespace-pre px-3 py-2 text-zinc-800 dark:text-zinc-200"
            dangerouslySetInnerHTML={{ __html: markup }}
          />
        </div>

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
            onClick={() => downloadText("request." + exportLanguage(language).extension, text)}
          >
            Descargar
          </button>
        </div>
      </div>
    </aside>
  );
}
