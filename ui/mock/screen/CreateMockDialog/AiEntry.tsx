// "Generar con IA": a description becomes a proposed API, from the AI
// service or, standing in for it, the local generator (which the box says).
import { useState } from "react";
import { failureMessage } from "../../../shell/bridge";
import { SpinnerIcon } from "../../../shell/icons";
import { useMounted } from "../../../shell/useMounted";
import type { GeneratedMockApi } from "../../../workspace/assistant/localGenerators";
import type { MockField, SampleRow } from "../../sampleData";
import { input, primaryButton, secondaryButton } from "../look";
import { revealed } from "./parts";

export type Proposal = {
  name: string;
  path: string;
  methods: string[];
  fields: MockField[];
  /** The proposal's sample rows, null when it brings none. */
  rows: SampleRow[] | null;
};

const cellText = (value: unknown): string =>
  value === null || value === undefined
    ? ""
    : typeof value === "object"
      ? JSON.stringify(value)
      : String(value);

/** The dialog's reading of a proposal; throws when it lacks a path or fields. */
function readProposal(answer: GeneratedMockApi): Proposal {
  if (typeof answer?.path !== "string" || !Array.isArray(answer.fields)) {
    throw new Error("la propuesta no trae ruta ni campos");
  }
  const fields = answer.fields
    .filter((x) => typeof x?.name === "string")
    .map((x) => ({ name: x.name, type: typeof x.type === "string" ? x.type : "string" }));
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

export function AiEntry({
  generate,
  onProposal,
}: {
  generate(description: string): Promise<GeneratedMockApi>;
  onProposal(proposal: Proposal): void;
}) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState("");
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  // A proposal that arrives after the dialog closed changes nothing.
  const mounted = useMounted();

  const run = async () => {
    const description = text.trim();
    if (description === "" || busy) return;
    setBusy(true);
    setNotice(null);
    try {
      const answer = await generate(description);
      const proposal = readProposal(answer);
      if (!mounted.current) return;
      setNotice(typeof answer.replaced === "string" ? answer.replaced : null);
      onProposal(proposal);
    } catch (error) {
      if (mounted.current) window.alert("Error al generar con IA: " + failureMessage(error));
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  return (
    <div>
      <button
        type="button"
        className={secondaryButton}
        aria-expanded={open}
        onClick={() => {
          setOpen(!open);
          setText("");
          setNotice(null);
        }}
      >
        Generar con IA
      </button>
      {open && (
        <div ref={revealed} className="mt-2 flex flex-col gap-1.5">
          <textarea
            aria-label="Descripción"
            rows={2}
            className={input}
            placeholder="Describí qué API querés, ej: API de usuarios con nombre, email y edad"
            value={text}
            onChange={(e) => setText(e.target.value)}
          />
          <button
            type="button"
            className={primaryButton + " self-start"}
            disabled={busy}
            onClick={run}
          >
            {busy ? (
              <>
                <SpinnerIcon size={12} />
                Generando...
              </>
            ) : (
              "Generar"
            )}
          </button>
          {notice && (
            <p
              role="status"
              className="rounded-md bg-amber-50 px-2.5 py-1.5 text-[11px] text-amber-800 dark:bg-amber-950/60 dark:text-amber-300"
            >
              {notice}
            </p>
          )}
        </div>
      )}
    </div>
  );
}
