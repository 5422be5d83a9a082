// "Comportamiento": what each route of the method does, the API's fields,
// the generator of random records and the editor of the records it serves.
import { useState, type ReactNode } from "react";
import { routeOf } from "../../../shell/paths";
import { countOf } from "../../../shell/words";
import type { MockApi } from "../../mockApis";
import { servedListCount, withSampleData } from "../../operations";
import { generateSampleRows, type SampleRow } from "../../sampleData";
import { input, secondaryButton, Section } from "../look";
import { SampleRowsEditor } from "../SampleRowsEditor";
import type { SectionProps } from "./types";

/** The generator's count: clamped into 1..20; not a number, or 0, gives 1. */
export function recordCount(text: string): number {
  const n = Math.trunc(Number(text));
  if (!Number.isFinite(n) || n === 0 || text.trim() === "") return 1;
  return Math.min(20, Math.max(1, n));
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

export function BehaviourSection({ api, method: m, onChange }: SectionProps) {
  const [countText, setCountText] = useState("5");
  const setSampleData = (rows: SampleRow[]) => onChange((a) => withSampleData(a, rows));
  return (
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
              input + " !w-16 [appearance:textfield] [&::-webkit-inner-spin-button]:appearance-none"
            }
            value={countText}
            onChange={(e) =>
              setCountText(e.target.value.trim() === "" ? "" : String(recordCount(e.target.value)))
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
  );
}
