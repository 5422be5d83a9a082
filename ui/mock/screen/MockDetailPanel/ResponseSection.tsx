// "Response": the method's status and body with the dynamic templates to
// insert, or, when the API serves records, why those are not used; and the
// cURL of the method to copy.
import { ChevronIcon, CopyIcon } from "../../../shell/icons";
import {
  bodyFor,
  curlCommand,
  servesRecords,
  statusFor,
  withMethodBody,
  withMethodStatus,
} from "../../operations";
import { input, secondaryButton, Section } from "../look";
import { copyText } from "./copyText";
import type { SectionProps } from "./types";

const STATUS_CODES = [200, 201, 400, 404, 500];

const dynamicTemplates = [
  "{{$randomName}}",
  "{{$randomEmail}}",
  "{{$randomInt}}",
  "{{$uuid}}",
  "{{$timestamp}}",
  "{{$randomBoolean}}",
  "{{$randomWord}}",
  "{{$randomNumber(1,100)}}",
];

function StatusAndBody({ api, method: m, onChange }: SectionProps) {
  const status = statusFor(api, m);
  const body = bodyFor(api, m);
  const setBody = (text: string) => onChange((a) => withMethodBody(a, m, text));
  return (
    <>
      <div className="mb-3 flex items-center gap-2">
        <span className="text-[11px] text-zinc-500 dark:text-zinc-400">Status</span>
        {STATUS_CODES.map((code) => (
          <button
            key={code}
            type="button"
            aria-pressed={status === code}
            onClick={() => onChange((a) => withMethodStatus(a, m, code))}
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
  );
}

export function ResponseSection({ api, method: m, onChange }: SectionProps) {
  return (
    <Section title={"Response — " + m}>
      {servesRecords(api) ? (
        <p className="rounded-md bg-zinc-100 px-3 py-2 text-[11px] text-zinc-600 dark:bg-zinc-800 dark:text-zinc-300">
          Con campos o registros, el servidor responde con los registros (Comportamiento): el
          status, el body y los templates dinámicos no se usan. Las cabeceras y la latencia sí.
        </p>
      ) : (
        <StatusAndBody api={api} method={m} onChange={onChange} />
      )}
      <button
        type="button"
        className={secondaryButton + " mt-3"}
        onClick={() => copyText(curlCommand(api, m))}
      >
        <CopyIcon size={12} />
        Copiar cURL
      </button>
    </Section>
  );
}
