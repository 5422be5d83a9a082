// "Importar cURL": a command's method, path and, from a JSON object body,
// fields. Any other body is shown as it came, so that nothing the command
// sends vanishes without a word.
import { useState } from "react";
import { parseCurl } from "../../import/curl";
import type { MockField } from "../../sampleData";
import { input, primaryButton, secondaryButton } from "../look";
import { revealed } from "./parts";

export type CurlRequest = {
  method: string;
  path: string;
  /** The body's fields; null for a body that gives none; absent without a body. */
  fields?: MockField[] | null;
};

/**
 * The fields a cURL body gives: one per key of its JSON object; null for any
 * other body (form data, a file, a list or a lone value, text).
 */
function curlBodyFields(body: string): MockField[] | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return null;
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return null;
  return Object.entries(parsed).map(([key, value]) => ({
    name: key,
    type: typeof value === "number" ? "int" : "string",
  }));
}

export function CurlEntry({ onRequest }: { onRequest(request: CurlRequest): void }) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState("");
  // The last command's body when it gave no fields.
  const [rawBody, setRawBody] = useState<string | null>(null);

  const importCommand = () => {
    const result = parseCurl(text);
    if (!result) {
      window.alert("No se pudo interpretar el comando curl");
      return;
    }
    const fields = result.body !== "" ? curlBodyFields(result.body) : undefined;
    onRequest({
      method: result.method,
      path: result.url,
      ...(fields !== undefined && { fields }),
    });
    setRawBody(fields === null ? result.body : null);
    setOpen(false);
    setText("");
  };

  return (
    <div>
      <button
        type="button"
        className={secondaryButton}
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        Importar cURL
      </button>
      {open && (
        <div ref={revealed} className="mt-2 flex flex-col gap-1.5">
          <textarea
            aria-label="Comando cURL"
            rows={3}
            spellCheck={false}
            className={input + " font-mono"}
            placeholder={`curl -X POST https://api.example.com/users -H "Content-Type: application/json" -d '{"nombre":"Ana","edad":30}'`}
            value={text}
            onChange={(e) => setText(e.target.value)}
          />
          <button type="button" className={primaryButton + " self-start"} onClick={importCommand}>
            Importar
          </button>
        </div>
      )}
      {rawBody !== null && (
        <div
          role="status"
          className="mt-2 rounded-md bg-amber-50 px-2.5 py-1.5 text-[11px] text-amber-800 dark:bg-amber-950/60 dark:text-amber-300"
        >
          El cuerpo del comando no es un objeto JSON, así que no da campos. Cuerpo recibido:
          <pre className="mt-1 max-h-32 overflow-auto whitespace-pre-wrap break-all font-mono text-zinc-700 dark:text-zinc-200">
            {rawBody}
          </pre>
        </div>
      )}
    </div>
  );
}
