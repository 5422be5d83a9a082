// "Nueva API de prueba": the form of a new API with its fields and sample
// rows, three templates, a proposal from a description and a cURL command.
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { generateMockApiWithAi } from "../../workspace/assistant/generate";
import type { GeneratedMockApi } from "../../workspace/assistant/localGenerators";
import { Modal } from "../../workspace/frame/Modal";
import { failureMessage } from "../../shell/bridge";
import { ChevronIcon, CloseIcon, SpinnerIcon } from "../../shell/icons";
import { parseCurl } from "../import/curl";
import { fieldTypes, formErrors, isValidForm, mockMethods, type FormErrors } from "../operations";
import {
  generateSampleRows,
  previewResponse,
  rowOfFieldValues,
  type MockField,
  type SampleRow,
} from "../sampleData";
import {
  errorText,
  iconButton,
  input,
  label,
  MethodToggles,
  PortAndPath,
  primaryButton,
  secondaryButton,
  toggled,
} from "./look";
import { SampleRowsEditor } from "./SampleRowsEditor";

export type CreateMockDialogProps = {
  onClose(): void;
  onCreate(
    name: string,
    methods: string[],
    path: string,
    portText: string,
    fields: MockField[],
    rows: SampleRow[],
  ): boolean;
  /** The proposal from a description; the assistant's by default. */
  generate?(description: string): Promise<GeneratedMockApi>;
};

const f = (name: string, type: string): MockField => ({ name, type });

export const mockTemplates = [
  {
    label: "Usuarios",
    name: "API Usuarios",
    path: "api/usuarios",
    fields: [f("nombre", "string"), f("email", "string"), f("edad", "int")],
  },
  {
    label: "Productos",
    name: "API Productos",
    path: "api/productos",
    fields: [
      f("nombre", "string"),
      f("precio", "int"),
      f("stock", "int"),
      f("descripcion", "string"),
    ],
  },
  {
    label: "Tareas",
    name: "API Tareas",
    path: "api/tareas",
    fields: [f("titulo", "string"), f("completada", "bool")],
  },
];

const valuePlaceholder: Record<string, string> = {
  int: "0",
  float: "0.0",
  bool: "true",
  string: "val",
};

/** What the value input keeps of typed text for a field of that type. */
export function allowedValue(type: string, text: string, maxText: string): string {
  if (type === "int") return text.replace(/\D/g, "");
  if (type === "float") {
    const kept = text.replace(/[^\d.]/g, "");
    const dot = kept.indexOf(".");
    return dot < 0 ? kept : kept.slice(0, dot + 1) + kept.slice(dot + 1).replace(/\./g, "");
  }
  const max = Number(maxText);
  return type === "string" && maxText !== "" && max > 0 ? text.slice(0, max) : text;
}

/** Fields written as "name:type, name:type"; an unknown or missing type is "string". */
export function batchFields(text: string): MockField[] {
  return text
    .split(",")
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "")
    .map((piece) => {
      const [name = "", type = ""] = piece.split(":").map((p) => p.trim());
      return f(name, fieldTypes.includes(type) ? type : "string");
    })
    .filter((field) => field.name !== "");
}

const emptyRow = (fields: MockField[]): SampleRow =>
  rowOfFieldValues(fields.map((field) => ({ ...field, value: undefined })));

const cellText = (value: unknown): string =>
  value === null || value === undefined
    ? ""
    : typeof value === "object"
      ? JSON.stringify(value)
      : String(value);

/** The dialog's reading of a proposal; throws when it lacks a path or fields. */
export function readProposal(answer: GeneratedMockApi) {
  if (typeof answer?.path !== "string" || !Array.isArray(answer.fields)) {
    throw new Error("la propuesta no trae ruta ni campos");
  }
  const fields = answer.fields
    .filter((x) => typeof x?.name === "string")
    .map((x) => f(x.name, typeof x.type === "string" ? x.type : "string"));
  const rows = Array.isArray(answer.sampleData)
    ? answer.sampleData.map((sample) => {
        const row: SampleRow = Object.create(null);
        for (const field of fields) {
          row[field.name] = cellText(
            sample && Object.prototype.hasOwnProperty.call(sample, field.name)
              ? sample[field.name]
              : null,
          );
        }
        return row;
      })
    : null;
  return {
    name: typeof answer.name === "string" ? answer.name : "",
    path: answer.path.replace(/^\/+/, ""),
    methods: Array.isArray(answer.methods)
      ? answer.methods.filter((m) => typeof m === "string")
      : [],
    fields,
    rows,
  };
}

/** The fields a cURL body gives: one per key of its JSON, null when it is not JSON. */
export function curlBodyFields(body: string): MockField[] | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return null;
  }
  if (typeof parsed !== "object" || parsed === null) return [];
  return Object.entries(parsed).map(([key, value]) =>
    f(key, typeof value === "number" ? "int" : "string"),
  );
}

function Collapsible({
  title,
  open,
  onToggle,
  children,
}: {
  title: string;
  open: boolean;
  onToggle(): void;
  children: ReactNode;
}) {
  return (
    <div className="rounded-lg border border-zinc-200 dark:border-zinc-800">
      <button
        type="button"
        aria-expanded={open}
        onClick={onToggle}
        className="flex w-full items-center justify-between px-3 py-2 text-xs font-medium text-zinc-700 dark:text-zinc-200"
      >
        {title}
        <span aria-hidden="true" className="text-zinc-400">
          {open ? "−" : "+"}
        </span>
      </button>
      {open && <div className="border-t border-zinc-200 p-3 dark:border-zinc-800">{children}</div>}
    </div>
  );
}

/**
 * The two boxes at the foot of the form open below the dialog's visible
 * part: each is scrolled into view as it appears, and takes the focus.
 */
const revealed = (box: HTMLDivElement | null) => {
  if (!box) return;
  box.scrollIntoView?.({ block: "nearest" });
  box.querySelector("textarea")?.focus({ preventScroll: true });
};

export function CreateMockDialog({
  onClose,
  onCreate,
  generate = generateMockApiWithAi,
}: CreateMockDialogProps) {
  const [name, setName] = useState("");
  const [methods, setMethods] = useState<string[]>(["GET"]);
  const [fields, setFields] = useState<MockField[]>([]);
  const [newName, setNewName] = useState("");
  const [newType, setNewType] = useState("string");
  const [newValue, setNewValue] = useState("");
  const [newMax, setNewMax] = useState("");
  const [rows, setRows] = useState<SampleRow[]>([]);
  const [path, setPath] = useState("");
  const [portText, setPortText] = useState("");
  const [errors, setErrors] = useState<FormErrors>({});
  const [batchOpen, setBatchOpen] = useState(false);
  const [batchText, setBatchText] = useState("");
  const [previewOpen, setPreviewOpen] = useState(false);
  const [aiOpen, setAiOpen] = useState(false);
  const [aiText, setAiText] = useState("");
  const [aiBusy, setAiBusy] = useState(false);
  const [aiNotice, setAiNotice] = useState<string | null>(null);
  const [curlOpen, setCurlOpen] = useState(false);
  const [curlText, setCurlText] = useState("");
  // A proposal that arrives after the dialog closed changes nothing.
  const open = useRef(true);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);

  const clearError = (key: keyof FormErrors) =>
    setErrors((e) => {
      const { [key]: _, ...rest } = e;
      return rest;
    });

  const appendFields = (added: MockField[]) => {
    const all = [...fields, ...added];
    setFields(all);
    if (rows.length === 0) setRows([rowOfFieldValues(all)]);
  };

  const addField = () => {
    const trimmed = newName.trim();
    if (trimmed === "") return;
    const field: MockField = { name: trimmed, type: newType };
    if (newValue !== "") field.value = newValue;
    if (newMax !== "") field.maxLength = Number(newMax);
    appendFields([field]);
    setNewName("");
    setNewValue("");
    setNewMax("");
  };

  const applyBatch = () => {
    appendFields(batchFields(batchText));
    setBatchText("");
  };

  const onEnter = (action: () => void) => (e: KeyboardEvent) => {
    if (e.key === "Enter") {
      e.preventDefault();
      action();
    }
  };

  const applyTemplate = (t: (typeof mockTemplates)[number]) => {
    setName(t.name);
    setPath(t.path);
    setMethods(["GET", "POST", "DELETE"]);
    const copy = t.fields.map((field) => ({ ...field }));
    setFields(copy);
    if (rows.length === 0) setRows([emptyRow(copy)]);
    setErrors({});
  };

  const runGenerate = async () => {
    const description = aiText.trim();
    if (description === "" || aiBusy) return;
    setAiBusy(true);
    setAiNotice(null);
    try {
      const answer = await generate(description);
      const proposal = readProposal(answer);
      if (!open.current) return;
      setAiNotice(typeof answer.replaced === "string" ? answer.replaced : null);
      setName(proposal.name);
      setPath(proposal.path);
      setMethods(proposal.methods);
      setFields(proposal.fields);
      if (proposal.fields.length > 0) setNewType(proposal.fields[proposal.fields.length - 1].type);
      if (proposal.rows) setRows(proposal.rows);
      setErrors({});
    } catch (error) {
      if (open.current) window.alert("Error al generar con IA: " + failureMessage(error));
    } finally {
      if (open.current) setAiBusy(false);
    }
  };

  const importCurl = () => {
    const result = parseCurl(curlText);
    if (!result) {
      window.alert("No se pudo interpretar el comando curl");
      return;
    }
    setName("API desde cURL");
    setPath(result.url);
    setMethods([result.method]);
    if (result.body !== "") {
      const bodyFields = curlBodyFields(result.body);
      setFields(bodyFields ?? []);
      if (bodyFields && rows.length === 0) setRows([emptyRow(bodyFields)]);
    }
    setCurlOpen(false);
    setCurlText("");
    setErrors({});
  };

  const create = (withRows: boolean) => {
    const found = formErrors(name, methods, path, portText);
    setErrors(found);
    if (!isValidForm(found)) return;
    if (onCreate(name, methods, path, portText, fields, withRows ? rows : [])) setErrors({});
  };

  return (
    <Modal
      onClose={onClose}
      label="Nueva API de prueba"
      className="flex max-h-[90vh] w-[640px] max-w-[95vw] flex-col"
    >
      <div className="mb-4 flex items-center justify-between">
        <h2 className="text-sm font-semibold text-zinc-900 dark:text-zinc-100">
          Nueva API de prueba
        </h2>
        <button type="button" aria-label="Cerrar" className={iconButton} onClick={onClose}>
          <CloseIcon size={13} />
        </button>
      </div>

      {/* Only the form scrolls: the title and the buttons stay in view. */}
      <div className="-mx-5 flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-5 pb-1">
        <label className="block">
          <span className={label}>Nombre</span>
          <input
            className={input}
            placeholder="Ej: Users API"
            value={name}
            onChange={(e) => {
              setName(e.target.value);
              clearError("name");
            }}
          />
          {errors.name && <p className={errorText}>{errors.name}</p>}
        </label>

        <div>
          <span className={label}>Métodos</span>
          <MethodToggles
            methods={mockMethods}
            chosen={methods}
            onToggle={(m) => {
              setMethods(toggled(methods, m));
              clearError("methods");
            }}
          />
          {errors.methods && <p className={errorText}>{errors.methods}</p>}
        </div>

        <PortAndPath
          port={portText}
          path={path}
          onPort={(text) => {
            setPortText(text);
            clearError("port");
          }}
          onPath={(text) => {
            setPath(text);
            clearError("path");
          }}
          errors={errors}
          placeholders={{ port: "34512", path: "api/users" }}
        />

        <div>
          <span className={label}>Campos</span>
          {fields.length > 0 && (
            <ul className="mb-2 flex flex-col gap-1" aria-label="Campos">
              {fields.map((field, i) => (
                <li
                  key={i}
                  className="flex items-center gap-2 rounded-md bg-zinc-50 px-2 py-1 font-mono text-[11px] dark:bg-zinc-800/60"
                >
                  <span className="min-w-0 flex-1 truncate text-zinc-800 dark:text-zinc-100">
                    {field.name}
                    {field.value ? ": " + field.value : ""}
                  </span>
                  <span className="text-zinc-400">{field.type}</span>
                  {field.maxLength ? (
                    <span className="text-zinc-400">{"≤" + field.maxLength}</span>
                  ) : null}
                  <button
                    type="button"
                    aria-label={"Quitar campo " + field.name}
                    className="text-zinc-400 hover:text-red-500"
                    onClick={() => setFields(fields.filter((_, j) => j !== i))}
                  >
                    ×
                  </button>
                </li>
              ))}
            </ul>
          )}
          <div className="flex items-center gap-1.5">
            <input
              aria-label="Nombre del campo"
              className={input + " flex-1"}
              placeholder="nombre"
              value={newName}
              onChange={(e) => setNewName(e.target.value)}
              onKeyDown={onEnter(addField)}
            />
            <span className="relative w-24 shrink-0">
              <select
                aria-label="Tipo del campo"
                className={input + " appearance-none pr-6"}
                value={newType}
                onChange={(e) => {
                  setNewType(e.target.value);
                  setNewValue(e.target.value === "bool" ? "true" : "");
                }}
              >
                {fieldTypes.map((t) => (
                  <option key={t} value={t}>
                    {t}
                  </option>
                ))}
              </select>
              <ChevronIcon
                size={11}
                className="pointer-events-none absolute right-2 top-1/2 -translate-y-1/2 rotate-90 text-zinc-400"
              />
            </span>
            <input
              aria-label="Valor del campo"
              className={input + " !w-24"}
              placeholder={valuePlaceholder[newType] ?? "val"}
              value={newValue}
              onChange={(e) => setNewValue(allowedValue(newType, e.target.value, newMax))}
              onKeyDown={onEnter(addField)}
            />
            {newType === "string" && (
              <input
                aria-label="Longitud máxima"
                title="Longitud máxima"
                className={input + " !w-16"}
                inputMode="numeric"
                placeholder="max"
                value={newMax}
                onChange={(e) => setNewMax(e.target.value.replace(/\D/g, ""))}
                onKeyDown={onEnter(addField)}
              />
            )}
            <button
              type="button"
              aria-label="Añadir campo"
              className={secondaryButton}
              onClick={addField}
            >
              +
            </button>
          </div>
        </div>

        <Collapsible
          title="Añadir en lote"
          open={batchOpen}
          onToggle={() => setBatchOpen(!batchOpen)}
        >
          <div className="flex items-center gap-1.5">
            <textarea
              aria-label="Campos en lote"
              rows={1}
              className={input + " flex-1 resize-none font-mono"}
              placeholder="nombre:string, precio:int, descripcion:string"
              value={batchText}
              onChange={(e) => setBatchText(e.target.value)}
              onKeyDown={onEnter(applyBatch)}
            />
            <button type="button" className={secondaryButton} onClick={applyBatch}>
              Añadir
            </button>
          </div>
        </Collapsible>

        <div className="flex flex-wrap gap-1.5">
          {mockTemplates.map((t) => (
            <button
              key={t.label}
              type="button"
              className={secondaryButton}
              onClick={() => applyTemplate(t)}
            >
              {t.label}
            </button>
          ))}
        </div>

        {fields.length > 0 && (
          <div>
            <span className={label}>Datos de ejemplo</span>
            <SampleRowsEditor fields={fields} rows={rows} onRows={setRows} live />
            <div className="mt-2 flex gap-1.5">
              <button
                type="button"
                className={secondaryButton}
                onClick={() => setRows([...rows, rowOfFieldValues(fields)])}
              >
                Añadir registro
              </button>
              <button
                type="button"
                className={secondaryButton}
                onClick={() => setRows(generateSampleRows(fields, 5))}
              >
                Generar 5 filas
              </button>
            </div>
          </div>
        )}

        <Collapsible
          title="Vista previa respuesta"
          open={previewOpen}
          onToggle={() => setPreviewOpen(!previewOpen)}
        >
          <pre className="max-h-64 overflow-auto whitespace-pre-wrap break-all font-mono text-[11px] text-zinc-700 dark:text-zinc-200">
            {previewResponse(fields, rows)}
          </pre>
        </Collapsible>

        <div>
          <button
            type="button"
            className={secondaryButton}
            aria-expanded={aiOpen}
            onClick={() => {
              setAiOpen(!aiOpen);
              setAiText("");
              setAiNotice(null);
            }}
          >
            Generar con IA
          </button>
          {aiOpen && (
            <div ref={revealed} className="mt-2 flex flex-col gap-1.5">
              <textarea
                aria-label="Descripción"
                rows={2}
                className={input}
                placeholder="Describí qué API querés, ej: API de usuarios con nombre, email y edad"
                value={aiText}
                onChange={(e) => setAiText(e.target.value)}
              />
              <button
                type="button"
                className={primaryButton + " self-start"}
                disabled={aiBusy}
                onClick={runGenerate}
              >
                {aiBusy ? (
                  <>
                    <SpinnerIcon size={12} />
                    Generando...
                  </>
                ) : (
                  "Generar"
                )}
              </button>
              {aiNotice && (
                <p
                  role="status"
                  className="rounded-md bg-amber-50 px-2.5 py-1.5 text-[11px] text-amber-800 dark:bg-amber-950/60 dark:text-amber-300"
                >
                  {aiNotice}
                </p>
              )}
            </div>
          )}
        </div>

        <div>
          <button
            type="button"
            className={secondaryButton}
            aria-expanded={curlOpen}
            onClick={() => setCurlOpen(!curlOpen)}
          >
            Importar cURL
          </button>
          {curlOpen && (
            <div ref={revealed} className="mt-2 flex flex-col gap-1.5">
              <textarea
                aria-label="Comando cURL"
                rows={3}
                spellCheck={false}
                className={input + " font-mono"}
                placeholder={`curl -X POST https://api.example.com/users -H "Content-Type: application/json" -d '{"nombre":"Ana","edad":30}'`}
                value={curlText}
                onChange={(e) => setCurlText(e.target.value)}
              />
              <button type="button" className={primaryButton + " self-start"} onClick={importCurl}>
                Importar
              </button>
            </div>
          )}
        </div>
      </div>

      <div className="mt-4 flex shrink-0 justify-end gap-2 border-t border-zinc-200 pt-4 dark:border-zinc-800">
        <button type="button" className={secondaryButton} onClick={onClose}>
          Cancelar
        </button>
        <button type="button" className={secondaryButton} onClick={() => create(false)}>
          Crear sin registros
        </button>
        <button type="button" className={primaryButton} onClick={() => create(true)}>
          Crear API
        </button>
      </div>
    </Modal>
  );
}
