// "Importar cURL": a command's method, path and, from a JSON body, fields.
import { useState } from "react";
import { parseCurl } from "../../import/curl";
import type { MockField } from "../../sampleData";
import { input, primaryButton, secondaryButton } from "../look";
import { revealed } from "./parts";

export type CurlRequest = {
  method: string;
  path: string;
  /** The body's fields; null for a body that is not JSON; absent without a body. */
  fields?: MockField[] | null;
};

/** The fields a cURL body gives: one per key of its JSON, null when it is not JSON. */
function curlBodyFields(body: string): MockField[] | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return null;
  }
  if (typeof parsed !== "object" || parsed === null) return [];
  return Object.entries(parsed).map(([key, value]) => ({
    name: key,
    type: typeof value === "number" ? "int" : "string",
  }));
}

export function CurlEntry({ onRequest }: { onRequest(request: CurlRequest): void }) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState("");

  const importCommand = () => {
    const result = parseCurl(text);
    if (!result) {
      window.alert("No se pudo interpretar el comando curl");
      return;
    }
    onRequest({
      method: result.method,
      path: result.url,
      ...(result.body !== "" && { fields: curlBodyFields(result.body) }),
    });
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
    </div>
  );
}
