// Shows what a request node's last run brought back, with a pretty-printing
// switch, a line diff between results of one run, the node's history and a
// schema check. It only reads results; what the node shows changes through
// `setNodeData`. A large body is drawn by rows (only those in view) and
// formatted and checked off the page's thread, so a body of megabytes shows
// at once and never holds up typing or clicks.
import { useCallback, useEffect, useMemo, useState } from "react";
import { Dialog } from "../../shell/Dialog";
import { downloadText } from "../../shell/download";
import { sizeText } from "../../shell/words";
import type { FlowNode, MethodNodeData, NodeDataPatch, ResponseOutput } from "../records";
import { useExecutionStore } from "../run/executionStore";
import { isLargeBody, runBodyTask, type Job } from "./bodyWork";
import { diffLines, prettyBody } from "./diffLines";
import { DiffRows, TextRows, type Tone } from "./rowIndex";
import { RowsView } from "./RowsView";
import { checkBodyAgainstSchema, type SchemaError } from "./validateJsonSchema";
import { CloseButton } from "../../shell/CloseButton";

export type ResponseViewerProps = {
  node: FlowNode;
  setNodeData(nodeId: string, fields: NodeDataPatch): void;
};

const SCHEMA_HINT =
  '{"type": "object", "properties": {"id": {"type": "integer"}, "name": {"type": "string"}}, "required": ["id"]}';

const EMPTY_HISTORY: ResponseOutput[] = [];

const toolButton =
  "whitespace-nowrap rounded-md border border-zinc-200 px-2 py-0.5 text-[11px] font-medium text-zinc-600 " +
  "hover:bg-zinc-100 dark:border-zinc-700 dark:text-zinc-300 dark:hover:bg-zinc-800";
const codeBlock =
  "whitespace-pre-wrap break-words rounded-md bg-zinc-50 p-2 font-mono text-[11px] text-zinc-800 " +
  "dark:bg-zinc-900 dark:text-zinc-200";

/** The results a node shows: the list of its last run, else its one response. */
export function shownResults(data: MethodNodeData): ResponseOutput[] {
  if (Array.isArray(data.responses)) return data.responses;
  return data.response ? [data.response] : [];
}

function statusTone(status: number) {
  if (status >= 200 && status <= 299)
    return "text-emerald-600 bg-emerald-50 dark:text-emerald-400 dark:bg-emerald-950/40";
  if (status >= 300 && status <= 399)
    return "text-amber-600 bg-amber-50 dark:text-amber-400 dark:bg-amber-950/40";
  if (status >= 400) return "text-red-600 bg-red-50 dark:text-red-400 dark:bg-red-950/40";
  return "text-zinc-500 bg-zinc-100 dark:text-zinc-400 dark:bg-zinc-800";
}

function lineTone(type: Tone | null) {
  return type === "added"
    ? "bg-emerald-100/70 text-emerald-800 dark:bg-emerald-950/50 dark:text-emerald-300"
    : type === "removed"
      ? "bg-red-100/70 text-red-800 dark:bg-red-950/50 dark:text-red-300"
      : "text-zinc-700 dark:text-zinc-300";
}

function historyTone(status: number) {
  if (status >= 200 && status <= 299) return "text-emerald-600 dark:text-emerald-400";
  if (status >= 400) return "text-red-600 dark:text-red-400";
  return "text-amber-600 dark:text-amber-400";
}

type SchemaState = {
  text: string;
  verdict: SchemaError[] | null;
  setText(text: string): void;
  setVerdict(verdict: SchemaError[] | null): void;
};

function SchemaCheck({ body, schema }: { body: string; schema: SchemaState }) {
  const { verdict } = schema;
  // A check of a large body under way; typing in the schema drops it.
  const [job, setJob] = useState<Job<SchemaError[]> | null>(null);
  useEffect(() => () => job?.cancel(), [job]);
  const checking = job !== null;
  const check = () => {
    if (!isLargeBody(body)) return schema.setVerdict(checkBodyAgainstSchema(schema.text, body));
    const started = runBodyTask({ kind: "check", body, schema: schema.text });
    setJob(started);
    void started.result.then((errors) => {
      schema.setVerdict(errors);
      setJob((now) => (now === started ? null : now));
    });
  };
  return (
    <details className="group">
      <summary className="cursor-pointer select-none text-[11px] font-semibold text-zinc-500 dark:text-zinc-400">
        Validar contra schema
      </summary>
      <div className="mt-1.5 flex flex-col gap-1.5">
        <textarea
          className="h-24 w-full rounded-md border border-zinc-200 bg-white p-2 font-mono text-[11px] text-zinc-800 outline-none focus:border-emerald-400 dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-100"
          placeholder={SCHEMA_HINT}
          value={schema.text}
          onChange={(e) => {
            schema.setText(e.target.value);
            schema.setVerdict(null);
            setJob(null);
          }}
        />
        <div className="flex gap-1.5">
          <button
            type="button"
            disabled={checking}
            className="rounded-md bg-emerald-500 px-2 py-1 text-[11px] font-medium text-white hover:bg-emerald-600 disabled:opacity-60"
            onClick={check}
          >
            {checking ? "Validando..." : "Validar"}
          </button>
          {verdict && (
            <button type="button" className={toolButton} onClick={() => schema.setVerdict(null)}>
              Limpiar
            </button>
          )}
        </div>
        {verdict &&
          (verdict.length === 0 ? (
            <div className="rounded-md bg-emerald-50 p-2 text-[11px] text-emerald-700 dark:bg-emerald-950/40 dark:text-emerald-300">
              ✓ Schema válido — sin errores
            </div>
          ) : (
            <ul
              role="list"
              aria-label="Errores de schema"
              className="rounded-md bg-red-50 p-2 font-mono text-[11px] text-red-700 dark:bg-red-950/40 dark:text-red-300"
            >
              {verdict.map((e, i) => (
                <li key={i}>{e.path ? e.path + ": " + e.message : e.message}</li>
              ))}
            </ul>
          ))}
      </div>
    </details>
  );
}

/**
 * The pretty form of a body while `on` (the body itself while off); null
 * while a large body is still being formatted.
 */
function usePretty(body: string, on: boolean): string | null {
  const large = isLargeBody(body);
  const now = useMemo(() => (on && !large ? prettyBody(body) : null), [on, large, body]);
  const [later, setLater] = useState<{ body: string; text: string } | null>(null);
  useEffect(() => {
    if (!on || !large) return;
    const job = runBodyTask({ kind: "pretty", body });
    void job.result.then((text) => setLater({ body, text }));
    return () => {
      job.cancel();
      // A formatted copy of megabytes is not kept once it is not shown.
      setLater(null);
    };
  }, [on, large, body]);
  if (!on) return body;
  if (!large) return now;
  return later?.body === body ? later.text : null;
}

const looksLikeJson = (text: string) => /^\s*[[{]/.test(text.slice(0, 256));

/** A body too long to lay out whole: its size, a way to save it, and its rows. */
function LargeBody({ text, pending }: { text: string; pending: boolean }) {
  const make = useCallback((cols: number) => new TextRows(text, cols), [text]);
  return (
    <>
      <div className="flex items-center gap-2 text-[11px] text-zinc-500 dark:text-zinc-400">
        <span>
          {sizeText(text.length) +
            (pending ? " · formateando..." : " · solo se dibujan las líneas a la vista")}
        </span>
        <button
          type="button"
          className={toolButton + " ml-auto"}
          onClick={() =>
            looksLikeJson(text)
              ? downloadText("respuesta.json", text, "application/json")
              : downloadText("respuesta.txt", text)
          }
        >
          Guardar
        </button>
      </div>
      <RowsView make={make} label="Body" testId="response-body" />
    </>
  );
}

/** The body, in its pretty form while the switch is on; long lines wrap. */
function BodyView({ body, prettify }: { body: string; prettify: boolean }) {
  const pretty = usePretty(body, prettify);
  const text = pretty ?? body;
  return (
    <div className="flex flex-col gap-1">
      <div className="text-[11px] font-semibold text-zinc-500 dark:text-zinc-400">Body</div>
      {isLargeBody(text) ? (
        <LargeBody text={text} pending={pretty === null} />
      ) : (
        <pre data-testid="response-body" className={codeBlock}>
          {text}
        </pre>
      )}
    </div>
  );
}

function ResultSection(props: {
  result: ResponseOutput;
  index: number;
  count: number;
  prettify: boolean;
  schema: SchemaState;
}) {
  const { result, index, count, prettify, schema } = props;
  const headers = Array.isArray(result.headers) ? result.headers : [];
  const body = typeof result.body === "string" ? result.body : "";
  return (
    <section className="flex flex-col gap-2" aria-label={"Resultado " + (index + 1)}>
      {count > 1 && (
        <div className="flex items-center gap-2 text-[10px] text-zinc-400">
          <div className="h-px flex-1 bg-zinc-200 dark:bg-zinc-800" />
          {index + 1 + "/" + count}
          <div className="h-px flex-1 bg-zinc-200 dark:bg-zinc-800" />
        </div>
      )}
      <div
        data-testid="status-bar"
        className={
          "flex items-center gap-2 rounded-md px-2 py-1.5 text-xs " + statusTone(result.status)
        }
      >
        <span className="font-bold">{result.status}</span>
        <span>{result.statusText}</span>
        <span className="ml-auto font-mono text-[11px]">{result.durationMs + "ms"}</span>
      </div>
      <details>
        <summary className="cursor-pointer select-none text-[11px] font-semibold text-zinc-500 dark:text-zinc-400">
          {"Headers (" + headers.length + ")"}
        </summary>
        <div className="mt-1 flex flex-col gap-0.5 font-mono text-[11px]">
          {headers.map((h, i) => (
            <div key={i} className="break-all">
              <span className="text-zinc-500 dark:text-zinc-400">{h.key + ":"}</span>{" "}
              <span className="text-zinc-800 dark:text-zinc-200">{h.value}</span>
            </div>
          ))}
        </div>
      </details>
      <BodyView body={body} prettify={prettify} />
      <SchemaCheck body={body} schema={schema} />
    </section>
  );
}

function DiffView(props: {
  results: ResponseOutput[];
  left: number;
  right: number;
  setLeft(i: number): void;
  setRight(i: number): void;
}) {
  const { results, left, right, setLeft, setRight } = props;
  // A choice beyond the list counts as an empty body.
  const leftText = usePretty(results[left]?.body ?? "", true);
  const rightText = usePretty(results[right]?.body ?? "", true);
  const options = results.map((_, i) => (
    <option key={i} value={i}>
      {"Respuesta " + (i + 1)}
    </option>
  ));
  const select =
    "rounded-md border border-zinc-200 bg-white px-1.5 py-0.5 text-xs dark:border-zinc-700 dark:bg-zinc-900";
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center gap-2 text-xs text-zinc-500">
        <select
          aria-label="Izquierda"
          className={select}
          value={left}
          onChange={(e) => setLeft(Number(e.target.value))}
        >
          {options}
        </select>
        vs
        <select
          aria-label="Derecha"
          className={select}
          value={right}
          onChange={(e) => setRight(Number(e.target.value))}
        >
          {options}
        </select>
      </div>
      {leftText === null || rightText === null ? (
        <div className="text-[11px] text-zinc-500 dark:text-zinc-400">Formateando...</div>
      ) : isLargeBody(leftText) || isLargeBody(rightText) ? (
        <DiffRowsView left={leftText} right={rightText} />
      ) : (
        <div
          data-testid="diff"
          className="rounded-md bg-zinc-50 py-1 font-mono text-[11px] dark:bg-zinc-900"
        >
          {diffLines(leftText, rightText).map((l, i) => (
            <div
              key={i}
              data-type={l.type}
              className={"whitespace-pre-wrap break-words px-2 " + lineTone(l.type)}
            >
              {(l.type === "added" ? "+" : l.type === "removed" ? "-" : " ") + l.line}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

function DiffRowsView({ left, right }: { left: string; right: string }) {
  const make = useCallback((cols: number) => new DiffRows(left, right, cols), [left, right]);
  return <RowsView make={make} label="Diff" testId="diff" toneClass={lineTone} />;
}

function HistoryDialog(props: {
  history: ResponseOutput[];
  onPick(entry: ResponseOutput): void;
  onClose(): void;
}) {
  const { history, onPick, onClose } = props;
  return (
    <Dialog
      label="Historial de respuestas"
      onClose={onClose}
      bare
      blur={false}
      maxHeight="70vh"
      testId="history-backdrop"
      className="flex w-96 flex-col rounded-xl bg-white shadow-2xl dark:bg-zinc-900"
    >
      <div className="flex items-center justify-between border-b border-zinc-200 px-4 py-3 dark:border-zinc-800">
        <h3 className="text-sm font-semibold text-zinc-800 dark:text-zinc-100">
          Historial de respuestas
        </h3>
        <CloseButton className={toolButton} onClose={onClose}>
          ×
        </CloseButton>
      </div>
      <ol className="flex flex-col overflow-y-auto p-2">
        {history
          .map((entry, i) => ({ entry, number: i + 1 }))
          .reverse()
          .map(({ entry, number }) => (
            <li key={number}>
              <button
                type="button"
                className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-xs hover:bg-zinc-100 dark:hover:bg-zinc-800"
                onClick={() => onPick(entry)}
              >
                <span className={"font-bold " + historyTone(entry.status)}>{entry.status}</span>
                <span className="text-zinc-600 dark:text-zinc-300">{entry.statusText}</span>
                <span className="font-mono text-[11px] text-zinc-400">
                  {entry.durationMs + "ms"}
                </span>
                <span className="ml-auto text-[11px] text-zinc-400">{"#" + number}</span>
              </button>
            </li>
          ))}
      </ol>
    </Dialog>
  );
}

export function ResponseViewer({ node, setNodeData }: ResponseViewerProps) {
  const history = useExecutionStore((s) => s.responseHistory[node.id] ?? EMPTY_HISTORY);
  const [prettify, setPrettify] = useState(false);
  const [diffMode, setDiffMode] = useState(false);
  // Kept here so that the choices survive switching between diff and normal view.
  const [left, setLeft] = useState(0);
  const [right, setRight] = useState(0);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [schemaText, setSchemaText] = useState("");
  const [verdict, setVerdict] = useState<SchemaError[] | null>(null);

  const results = shownResults(node.data as MethodNodeData);
  if (results.length === 0) return null;
  const many = results.length > 1;
  const schema: SchemaState = { text: schemaText, verdict, setText: setSchemaText, setVerdict };

  return (
    <div className="flex flex-col gap-3 text-zinc-800 dark:text-zinc-100">
      {/* Buttons that do not fit beside the title wrap below it, still on the right. */}
      <div className="flex flex-wrap items-center justify-end gap-1.5">
        <h3 className="mr-auto whitespace-nowrap text-xs font-semibold">
          {many ? "Respuestas (" + results.length + ")" : "Respuesta"}
        </h3>
        <button type="button" className={toolButton} onClick={() => setPrettify(!prettify)}>
          {prettify ? "Crudo" : "Prettify"}
        </button>
        {many && (
          <button type="button" className={toolButton} onClick={() => setDiffMode(!diffMode)}>
            {diffMode ? "Normal" : "Diff"}
          </button>
        )}
        {history.length > 1 && (
          <button
            type="button"
            aria-label="Historial"
            className={toolButton + " flex items-center gap-1"}
            onClick={() => setHistoryOpen(true)}
          >
            <svg
              viewBox="0 0 24 24"
              className="h-3 w-3"
              fill="none"
              stroke="currentColor"
              strokeWidth="2"
            >
              <circle cx="12" cy="12" r="9" />
              <path d="M12 7v5l3 2" />
            </svg>
            {history.length}
          </button>
        )}
        <button
          type="button"
          className={toolButton}
          onClick={() => setNodeData(node.id, { response: undefined, responses: undefined })}
        >
          Limpiar
        </button>
      </div>

      {diffMode && many ? (
        <DiffView
          results={results}
          left={left}
          right={right}
          setLeft={setLeft}
          setRight={setRight}
        />
      ) : (
        results.map((result, i) => (
          <ResultSection
            key={i}
            result={result}
            index={i}
            count={results.length}
            prettify={prettify}
            schema={schema}
          />
        ))
      )}

      {historyOpen && (
        <HistoryDialog
          history={history}
          onClose={() => setHistoryOpen(false)}
          onPick={(entry) => {
            setNodeData(node.id, { response: entry, responses: undefined });
            setHistoryOpen(false);
          }}
        />
      )}
    </div>
  );
}
