// The dialogs of the mock manager: the two confirmations, the request shown
// by the inspector, and the two import dialogs.
import type { ReactNode } from "react";
import { defaultAction, Dialog } from "../../shell/Dialog";
import { SpinnerIcon } from "../../shell/icons";
import type { RequestLogEntry } from "../bridge";
import { iconButton, input, primaryButton, secondaryButton } from "./look";
import { MethodBadge } from "../../shell/methodLook";
import { sizeText } from "../../shell/words";
import { CloseButton } from "../../shell/CloseButton";

function Title({ children, onClose }: { children: ReactNode; onClose(): void }) {
  return (
    <div className="mb-3 flex items-center justify-between gap-2">
      <h2 className="text-sm font-semibold text-zinc-900 dark:text-zinc-100">{children}</h2>
      <CloseButton className={iconButton} onClose={onClose} />
    </div>
  );
}

export function ConfirmDialog({
  title,
  question,
  confirm,
  danger = false,
  onConfirm,
  onClose,
}: {
  title: string;
  question: string;
  confirm: string;
  danger?: boolean;
  onConfirm(): void;
  onClose(): void;
}) {
  return (
    <Dialog onClose={onClose} label={title} className="w-96">
      <h2 className="text-sm font-semibold text-zinc-900 dark:text-zinc-100">{title}</h2>
      <p className="mt-2 break-words text-xs text-zinc-600 dark:text-zinc-300">{question}</p>
      <div className="mt-5 flex justify-end gap-2">
        <button type="button" className={secondaryButton} onClick={onClose}>
          Cancelar
        </button>
        <button
          type="button"
          className={
            danger ? primaryButton + " !bg-red-600 !text-white hover:!bg-red-500" : primaryButton
          }
          onClick={onConfirm}
          {...defaultAction}
        >
          {confirm}
        </button>
      </div>
    </Dialog>
  );
}

export type ShownRequest = RequestLogEntry & { source: "inspect" | "history" };

export function RequestDialog({ request, onClose }: { request: ShownRequest; onClose(): void }) {
  const title = request.source === "history" ? "Historial de peticiones" : "Última petición";
  return (
    <Dialog onClose={onClose} label={title} className="w-[560px]">
      <Title onClose={onClose}>{title}</Title>
      <dl className="flex flex-col gap-3 text-xs">
        <div>
          <dt className="mb-1 text-[11px] font-medium text-zinc-500 dark:text-zinc-400">Método</dt>
          <dd>
            <MethodBadge method={request.method} />
          </dd>
        </div>
        <div>
          <dt className="mb-1 text-[11px] font-medium text-zinc-500 dark:text-zinc-400">Path</dt>
          <dd className="break-all font-mono text-zinc-800 dark:text-zinc-100">/{request.path}</dd>
        </div>
        {request.body !== "" && (
          <div>
            <dt className="mb-1 text-[11px] font-medium text-zinc-500 dark:text-zinc-400">Body</dt>
            <dd>
              <pre className="max-h-80 overflow-auto whitespace-pre-wrap break-all rounded-md bg-zinc-50 p-3 font-mono text-[11px] text-zinc-800 dark:bg-zinc-950 dark:text-zinc-200">
                {request.body}
              </pre>
            </dd>
          </div>
        )}
      </dl>
    </Dialog>
  );
}

export type ImportKind = "openapi" | "postman";

export const importTexts: Record<ImportKind, { title: string; text: string; placeholder: string }> =
  {
    openapi: {
      title: "Importar OpenAPI",
      text: "Pegá el contenido de un archivo OpenAPI (JSON o YAML) para crear APIs de prueba automáticamente.",
      placeholder: '{"openapi":"3.0.0","paths":{...}}',
    },
    postman: {
      title: "Importar Postman",
      text: "Pegá el contenido de una colección Postman (JSON exportado) para crear APIs de prueba.",
      placeholder: '{"info":{"name":"Mi API"},"item":[{"name":"Get Users","request":{...}}]}',
    },
  };

/**
 * Past this many characters a pasted document is kept aside instead of in the
 * text box: a box that once held megabytes leaves about twice their size in
 * the web process for good, paste after paste.
 */
export const LARGE_PASTE_CHARS = 64 * 1024;

/** A pasted document too long for the text box: its size and first lines, and a way to drop it. */
function PastedDocument({ text, onRemove }: { text: string; onRemove(): void }) {
  const start = text.slice(0, 600).split("\n").slice(0, 8).join("\n");
  return (
    <div
      role="group"
      aria-label="Documento pegado"
      className="rounded-md border border-zinc-200 p-3 dark:border-zinc-700"
    >
      <div className="mb-2 flex items-center gap-2 text-xs text-zinc-700 dark:text-zinc-200">
        <span className="font-medium">{"Documento pegado: " + sizeText(text.length)}</span>
        <button type="button" className={secondaryButton + " ml-auto"} onClick={onRemove}>
          Quitar
        </button>
      </div>
      <pre className="max-h-40 overflow-hidden whitespace-pre-wrap break-all font-mono text-[11px] text-zinc-500 dark:text-zinc-400">
        {start + "…"}
      </pre>
    </div>
  );
}

export function ImportDialog({
  kind,
  text,
  busy,
  onText,
  onImport,
  onClose,
}: {
  kind: ImportKind;
  text: string;
  busy: boolean;
  onText(text: string): void;
  onImport(): void;
  onClose(): void;
}) {
  const t = importTexts[kind];
  return (
    <Dialog onClose={onClose} label={t.title} className="w-[600px]">
      <Title onClose={onClose}>{t.title}</Title>
      <p className="mb-3 text-xs text-zinc-600 dark:text-zinc-300">{t.text}</p>
      {text.length > LARGE_PASTE_CHARS ? (
        <PastedDocument text={text} onRemove={() => onText("")} />
      ) : (
        <textarea
          aria-label={t.title}
          rows={10}
          spellCheck={false}
          className={input + " font-mono"}
          placeholder={t.placeholder}
          value={text}
          onChange={(e) => onText(e.target.value)}
          onPaste={(e) => {
            const pasted = e.clipboardData.getData("text/plain");
            if (pasted.length <= LARGE_PASTE_CHARS) return;
            // A document this long takes the place of what was typed, and stays out of the box.
            e.preventDefault();
            onText(pasted);
          }}
        />
      )}
      <div className="mt-4 flex justify-end gap-2">
        <button type="button" className={secondaryButton} onClick={onClose}>
          Cancelar
        </button>
        <button
          type="button"
          className={primaryButton}
          disabled={text.trim() === "" || busy}
          onClick={onImport}
          {...defaultAction}
        >
          {busy ? (
            <>
              <SpinnerIcon size={12} />
              Importando...
            </>
          ) : (
            "Importar"
          )}
        </button>
      </div>
    </Dialog>
  );
}
