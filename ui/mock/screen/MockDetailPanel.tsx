// The API of the active tab: its actions, its edit mode, and per method its
// status, body and headers, plus records, sample rows and latency.
import { useState, type MouseEvent, type ReactNode } from "react";
import { PairEditor } from "../../workspace/pairs/PairEditor";
import {
  ChevronIcon,
  CopyIcon,
  DownloadIcon,
  PlayIcon,
  StopIcon,
  TrashIcon,
} from "../../shell/icons";
import { countOf } from "../../shell/words";
import { routeOf } from "../../shell/paths";
import { localAddress } from "../../shell/paths";
import type { MockApi } from "../mockApis";
import {
  bodyFor,
  curlCommand,
  headersFor,
  formErrors,
  isValidForm,
  mockMethods,
  servedListCount,
  servesRecords,
  statusFor,
  withCollection,
  withMethodBody,
  withMethodHeaders,
  withMethodStatus,
  withSampleData,
  type FormErrors,
} from "../operations";
import { generateSampleRows, type SampleRow } from "../sampleData";
import {
  errorText,
  iconButton,
  input,
  label,
  MethodToggles,
  PortAndPath,
  primaryButton,
  secondaryButton,
  Section,
  toggled,
} from "./look";
import { methodLook } from "../../shell/methodLook";
import { SampleRowsEditor } from "./SampleRowsEditor";

/** The edit values of the panel's edit mode. */
export type ApiEdits = { name: string; path: string; port: string; methods: string[] };

/** What the panel asks of the screen that holds the list. */
export type MockDetailActions = {
  start(): void;
  stop(): void;
  inspect(): void;
  history(): void;
  testInCanvas?(api: MockApi): void;
  duplicate(): void;
  exportApi(): void;
  confirmDelete(): void;
  /** Applies an edit of the API (its answers, rows, latency, group) to the list. */
  change(edit: (api: MockApi) => MockApi): void;
  setEditing(on: boolean): void;
  /** Edit values that passed the checks: the API takes them and edit mode ends. */
  saveEdits(edits: ApiEdits): void;
};

export type MockDetailPanelProps = {
  api: MockApi;
  activeMethod: string;
  onSetActiveMethod(method: string): void;
  editing: boolean;
  /** The group names of the list, offered for this API's group. */
  collections: string[];
  /** A start of this API has not answered yet; the inspector is asking. */
  busy?: { starting?: boolean; inspecting?: boolean };
  /** What the panel says about the server beyond its state (a restart for an edit). */
  serverNotice?: string | null;
  actions: MockDetailActions;
};

const STATUS_CODES = [200, 201, 400, 404, 500];

export const dynamicTemplates = [
  "{{$randomName}}",
  "{{$randomEmail}}",
  "{{$randomInt}}",
  "{{$uuid}}",
  "{{$timestamp}}",
  "{{$randomBoolean}}",
  "{{$randomWord}}",
  "{{$randomNumber(1,100)}}",
];

/** The generator's count: clamped into 1..20; not a number, or 0, gives 1. */
export function recordCount(text: string): number {
  const n = Math.trunc(Number(text));
  if (!Number.isFinite(n) || n === 0 || text.trim() === "") return 1;
  return Math.min(20, Math.max(1, n));
}

function copy(text: string) {
  navigator.clipboard?.writeText(text).catch((error) => {
    console.error("[varqo] clipboard:", error);
  });
}

const listAnswer = (count: number | null) =>
  count === null ? "→ el body configurado" : "→ array con " + countOf(count, "elemento");

function Behaviour({ api, method }: { api: MockApi; method: string }) {
  const line = (route: string, effect: string) => (
    <p className="font-mono text-[11px]">
      <span className="text-zinc-800 dark:text-zinc-100">{route}</span>{" "}
      <span className="text-zinc-500 dark:text-zinc-400">{effect}</span>
    </p>
  );
  const note = (children: ReactNode) => (
    <p className="text-[11px] text-zinc-500 dark:text-zinc-400">{children}</p>
  );
  switch (method) {
    case "GET":
      return (
        <>
          {line("GET " + routeOf(api.path), listAnswer(servedListCount(api)))}
          {line("GET " + routeOf(api.path, ":id"), "→ un elemento por ID")}
        </>
      );
    case "POST":
      return (
        <>
          {line("POST " + routeOf(api.path), "→ crea recurso, genera ID auto")}
          {note("Envía body con los campos, se mezcla con los valores por defecto")}
        </>
      );
    case "DELETE":
      return (
        <>
          {line("DELETE " + routeOf(api.path, ":id"), "→ elimina recurso por ID")}
          {note(
            <>
              <code className="font-mono">:id</code> — path param obligatorio (último segmento de la
              ruta)
            </>,
          )}
        </>
      );
    case "UPDATE":
      return (
        <>
          {line("UPDATE " + routeOf(api.path, ":id"), "→ actualiza recurso por ID")}
          {note(
            <>
              Envía body con los campos a actualizar + <code className="font-mono">:id</code> en la
              ruta
            </>,
          )}
        </>
      );
    default:
      return null;
  }
}

/**
 * "Iniciar" and "Detener" share a place: the second click of a double click
 * on one can land on the other once the start or stop has answered. Only the
 * first click of a run counts.
 */
const firstClick = (action: () => void) => (event: MouseEvent) => {
  if (event.detail <= 1) action();
};

function IconAction({
  title,
  danger = false,
  onClick,
  children,
}: {
  title: string;
  danger?: boolean;
  onClick(): void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      className={iconButton + (danger ? " hover:!text-red-500" : "")}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function MockDetailPanel(props: MockDetailPanelProps) {
  const { api, activeMethod: m, editing, actions } = props;
  const [draft, setDraft] = useState<ApiEdits>({ name: "", path: "", port: "", methods: [] });
  const [errors, setErrors] = useState<FormErrors>({});
  /** Sets one edit value and clears that value's error. */
  const edit = <K extends keyof ApiEdits>(key: K, value: ApiEdits[K]) => {
    setDraft((d) => ({ ...d, [key]: value }));
    setErrors(({ [key]: _, ...rest }) => rest);
  };
  const startEditing = () => {
    setDraft({ name: api.name, path: api.path, port: String(api.port), methods: [...api.methods] });
    setErrors({});
    actions.setEditing(true);
  };
  // The creation dialog's checks and words; edit mode stays until they pass.
  const saveEditing = () => {
    const found = formErrors(draft.name, draft.methods, draft.path, draft.port);
    setErrors(found);
    if (isValidForm(found)) actions.saveEdits(draft);
  };
  const [countText, setCountText] = useState("5");
  const running = api.running;
  const address = localAddress(api);
  const status = statusFor(api, m);
  const body = bodyFor(api, m);
  const setBody = (text: string) => actions.change((a) => withMethodBody(a, m, text));
  const setSampleData = (rows: SampleRow[]) => actions.change((a) => withSampleData(a, rows));

  const header = editing ? (
    <div className="flex flex-col gap-3">
      <input
        aria-label="Nombre"
        className={input + " text-sm font-semibold"}
        value={draft.name}
        onChange={(e) => edit("name", e.target.value)}
      />
      {errors.name && <p className={errorText}>{errors.name}</p>}
      <PortAndPath
        port={draft.port}
        path={draft.path}
        onPort={(text) => edit("port", text)}
        onPath={(text) => edit("path", text)}
        errors={errors}
      />
      <div>
        <span className={label}>Métodos</span>
        <MethodToggles
          methods={mockMethods}
          chosen={draft.methods}
          onToggle={(method) => edit("methods", toggled(draft.methods, method))}
        />
        {errors.methods && <p className={errorText}>{errors.methods}</p>}
      </div>
    </div>
  ) : (
    <div>
      <div className="flex items-center gap-2">
        <h2 className="truncate text-base font-semibold text-zinc-900 dark:text-zinc-100">
          {api.name}
        </h2>
        <button
          type="button"
          title="Duplicar"
          aria-label="Duplicar API"
          onClick={actions.duplicate}
          className={iconButton + (api.pinned ? " !text-amber-500 dark:!text-amber-400" : "")}
        >
          <CopyIcon size={13} fill={api.pinned ? "currentColor" : "none"} />
        </button>
        <span
          className={
            "rounded-full px-2 py-0.5 text-[10px] font-semibold " +
            (running
              ? "bg-emerald-50 text-emerald-600 dark:bg-emerald-950 dark:text-emerald-400"
              : "bg-zinc-100 text-zinc-500 dark:bg-zinc-800 dark:text-zinc-400")
          }
        >
          {running ? "Activo" : "Detenido"}
        </span>
      </div>
      {props.serverNotice && (
        <p role="status" className="mt-1 text-[11px] text-emerald-700 dark:text-emerald-400">
          {props.serverNotice}
        </p>
      )}
      <div className="mt-1 flex items-center gap-1">
        <code className="truncate font-mono text-xs text-zinc-500 dark:text-zinc-400">
          {address}
        </code>
        <button
          type="button"
          title="Copiar dirección"
          aria-label="Copiar dirección"
          className={iconButton}
          onClick={() => copy(address)}
        >
          <CopyIcon size={12} />
        </button>
      </div>
      <input
        aria-label="Colección"
        placeholder="Colección"
        list="collection-list"
        className={input + " mt-2 max-w-[220px]"}
        value={api.collection ?? ""}
        onChange={(e) => actions.change((a) => withCollection(a, e.target.value))}
      />
      <datalist id="collection-list">
        {props.collections.map((c) => (
          <option key={c} value={c} />
        ))}
      </datalist>
      {api.methods.length > 1 && (
        <div
          className="mt-3 flex gap-1 border-b border-zinc-200 dark:border-zinc-800"
          role="tablist"
        >
          {api.methods.map((method, i) => (
            <button
              key={i}
              type="button"
              role="tab"
              aria-selected={method === m}
              onClick={() => props.onSetActiveMethod(method)}
              className={
                "-mb-px border-b-2 px-2.5 py-1.5 font-mono text-[11px] font-semibold " +
                (method === m
                  ? "border-current"
                  : "border-transparent text-zinc-400 hover:text-zinc-700 dark:hover:text-zinc-200")
              }
              style={method === m ? { color: methodLook(method).dot } : undefined}
            >
              {method}
            </button>
          ))}
        </div>
      )}
    </div>
  );

  const buttons = editing ? (
    <>
      <button type="button" className={primaryButton} onClick={saveEditing}>
        Guardar
      </button>
      <button type="button" className={secondaryButton} onClick={() => actions.setEditing(false)}>
        Cancelar
      </button>
    </>
  ) : (
    <>
      {running ? (
        <button type="button" className={secondaryButton} onClick={firstClick(actions.stop)}>
          <StopIcon size={11} className="text-red-500" />
          Detener
        </button>
      ) : (
        <button
          type="button"
          className={primaryButton + " !bg-emerald-600 !text-white hover:!bg-emerald-500"}
          disabled={props.busy?.starting}
          onClick={firstClick(actions.start)}
        >
          <PlayIcon size={11} />
          Iniciar
        </button>
      )}
      {!running && (
        <button type="button" className={secondaryButton} onClick={startEditing}>
          Editar
        </button>
      )}
      {running && (
        <>
          <button
            type="button"
            className={secondaryButton}
            disabled={props.busy?.inspecting}
            onClick={actions.inspect}
          >
            {props.busy?.inspecting ? "..." : "Inspeccionar"}
          </button>
          <button type="button" className={secondaryButton} onClick={actions.history}>
            Historial
          </button>
          {actions.testInCanvas && (
            <button
              type="button"
              className={secondaryButton}
              onClick={() => actions.testInCanvas?.(api)}
            >
              Probar
            </button>
          )}
        </>
      )}
      <span className="flex-1" />
      <IconAction title="Duplicar" onClick={actions.duplicate}>
        <CopyIcon size={14} />
      </IconAction>
      <IconAction title="Exportar" onClick={actions.exportApi}>
        <DownloadIcon size={14} />
      </IconAction>
      <IconAction title="Eliminar" danger onClick={actions.confirmDelete}>
        <TrashIcon size={14} />
      </IconAction>
    </>
  );

  return (
    <div className="flex flex-col gap-4 p-5">
      {header}
      <div className="flex flex-wrap items-center gap-2">{buttons}</div>

      <Section title="Endpoint">
        <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-xs">
          <dt className="text-zinc-500 dark:text-zinc-400">Puerto</dt>
          <dd className="font-mono text-zinc-800 dark:text-zinc-100">{api.port}</dd>
          <dt className="text-zinc-500 dark:text-zinc-400">Ruta</dt>
          <dd className="break-all font-mono text-zinc-800 dark:text-zinc-100">
            {routeOf(api.path)}
          </dd>
        </dl>
      </Section>

      <Section title={"Comportamiento — " + m}>
        <div className="flex flex-col gap-1">
          <Behaviour api={api} method={m} />
        </div>
        {api.fields.length > 0 && m !== "DELETE" && (
          <ul className="mt-3 flex flex-col gap-0.5">
            {api.fields.map((f, i) => (
              <li key={i} className="flex gap-2 font-mono text-[11px]">
                <span className="text-zinc-800 dark:text-zinc-100">
                  {f.name}
                  {f.value ? ": " + f.value : ""}
                  {f.maxLength ? " ≤" + f.maxLength : ""}
                </span>
                <span className="text-zinc-400">{f.type}</span>
              </li>
            ))}
          </ul>
        )}
        {api.fields.length > 0 && (
          <div className="mt-3 flex flex-wrap items-center gap-2 text-[11px] text-zinc-600 dark:text-zinc-300">
            <span>Generar registros aleatorios:</span>
            <input
              type="number"
              min={1}
              max={20}
              aria-label="Cantidad de registros"
              className={
                input +
                " !w-16 [appearance:textfield] [&::-webkit-inner-spin-button]:appearance-none"
              }
              value={countText}
              onChange={(e) =>
                setCountText(
                  e.target.value.trim() === "" ? "" : String(recordCount(e.target.value)),
                )
              }
              onBlur={() => setCountText(String(recordCount(countText)))}
            />
            <span>registros (máx 20)</span>
            <button
              type="button"
              className={secondaryButton}
              onClick={() => setSampleData(generateSampleRows(api.fields, recordCount(countText)))}
            >
              Generar
            </button>
          </div>
        )}
        {api.sampleData.length > 0 && (
          <details className="mt-3">
            <summary className="cursor-pointer text-[11px] font-medium text-zinc-600 dark:text-zinc-300">
              Editar datos ({countOf(api.sampleData.length, "registro")})
            </summary>
            <div className="mt-2">
              <SampleRowsEditor
                fields={api.fields}
                rows={api.sampleData}
                onRows={setSampleData}
                live={false}
              />
            </div>
          </details>
        )}
      </Section>

      <Section title={"Response — " + m}>
        {servesRecords(api) ? (
          <p className="rounded-md bg-zinc-100 px-3 py-2 text-[11px] text-zinc-600 dark:bg-zinc-800 dark:text-zinc-300">
            Con campos o registros, el servidor responde con los registros (Comportamiento): el
            status, el body y los templates dinámicos no se usan. Las cabeceras y la latencia sí.
          </p>
        ) : (
          <>
            <div className="mb-3 flex items-center gap-2">
              <span className="text-[11px] text-zinc-500 dark:text-zinc-400">Status</span>
              {STATUS_CODES.map((code) => (
                <button
                  key={code}
                  type="button"
                  aria-pressed={status === code}
                  onClick={() => actions.change((a) => withMethodStatus(a, m, code))}
                  className={
                    "rounded-md px-2 py-1 font-mono text-[11px] font-semibold " +
                    (status === code
                      ? "bg-zinc-900 text-white dark:bg-zinc-100 dark:text-zinc-900"
                      : "border border-zinc-200 text-zinc-500 hover:bg-zinc-50 dark:border-zinc-700 dark:text-zinc-400 dark:hover:bg-zinc-800")
                  }
                >
                  {code}
                </button>
              ))}
            </div>
            <textarea
              aria-label="Body"
              spellCheck={false}
              rows={10}
              className={input + " font-mono"}
              value={body}
              onChange={(e) => setBody(e.target.value)}
            />
            <details className="mt-2">
              <summary className="flex cursor-pointer items-center gap-1 text-[11px] font-medium text-zinc-600 dark:text-zinc-300">
                <ChevronIcon size={11} />
                Templates dinámicos
              </summary>
              <div className="mt-2 flex flex-wrap gap-1.5">
                {dynamicTemplates.map((t) => (
                  <button
                    key={t}
                    type="button"
                    className="rounded-md border border-zinc-200 px-2 py-0.5 font-mono text-[10px] text-zinc-600 hover:bg-zinc-50 dark:border-zinc-700 dark:text-zinc-300 dark:hover:bg-zinc-800"
                    onClick={() => setBody(body + t)}
                  >
                    {t}
                  </button>
                ))}
              </div>
            </details>
          </>
        )}
        <button
          type="button"
          className={secondaryButton + " mt-3"}
          onClick={() => copy(curlCommand(api, m))}
        >
          <CopyIcon size={12} />
          Copiar cURL
        </button>
      </Section>

      <Section title={"Response Headers — " + m}>
        <PairEditor
          pairs={headersFor(api, m)}
          onChange={(list) => actions.change((a) => withMethodHeaders(a, m, list))}
          keyLabel="Header"
          valueLabel="Value"
        />
      </Section>

      <Section title="Latencia">
        <div className="flex items-center gap-3">
          <input
            type="range"
            aria-label="Latencia"
            min={0}
            max={5000}
            step={100}
            value={api.delayMs}
            onChange={(e) => actions.change((a) => ({ ...a, delayMs: Number(e.target.value) }))}
            className="flex-1 accent-emerald-600"
          />
          <span className="w-16 text-right font-mono text-xs text-zinc-700 dark:text-zinc-200">
            {api.delayMs}ms
          </span>
        </div>
        <p className="mt-1 text-[11px] text-zinc-500 dark:text-zinc-400">
          Simula latencia de red antes de responder
        </p>
      </Section>
    </div>
  );
}
