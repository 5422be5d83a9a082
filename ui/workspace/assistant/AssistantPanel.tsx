// The assistant's side panel: a short conversation in which each description
// becomes a proposed flow that the user can put on the canvas.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { SpinnerIcon } from "../../shell/icons";
import type { ProposedEdge, ProposedNode } from "../records";
import { countOf } from "../../shell/words";
import { errorMessage } from "./aiText";
import { generateFlowWithAi, readProposedFlow } from "./generate";
import type { ProposedFlow } from "./localGenerators";
import { CloseButton } from "../../shell/CloseButton";

type Message = { role: "user" | "assistant"; text: string };

export const GREETING =
  'Describí el flujo de API que querés crear. Ej: "Una API que obtiene usuarios y luego actualiza cada uno"';
export const APPLIED = "Flujo aplicado al canvas.";

export type AssistantPanelProps = {
  onClose(): void;
  /** "Aplicar al canvas". */
  onApplyFlow(nodes: ProposedNode[], edges: ProposedEdge[]): void;
};

export function AssistantPanel({ onApplyFlow, onClose }: AssistantPanelProps) {
  const [messages, setMessages] = useState<Message[]>([{ role: "assistant", text: GREETING }]);
  const [input, setInput] = useState("");
  const [busy, setBusy] = useState(false);
  const [pending, setPending] = useState<ProposedFlow | null>(null);
  // The state is read a render late; a second Enter in the same tick must still be refused.
  const busyRef = useRef(false);
  const listEnd = useRef<HTMLDivElement>(null);

  useEffect(() => {
    listEnd.current?.scrollIntoView?.({ block: "end" });
  }, [messages, busy]);

  const say = (message: Message) => setMessages((list) => [...list, message]);

  const send = async () => {
    const text = input.trim();
    if (text === "" || busyRef.current) return;
    busyRef.current = true;
    setInput("");
    say({ role: "user", text });
    setBusy(true);
    try {
      const flow = readProposedFlow(await generateFlowWithAi(text));
      setPending(flow);
      say({
        role: "assistant",
        text: `Generado: ${countOf(flow.nodes.length, "nodo")}, ${countOf(flow.edges.length, "conexión")}.`,
      });
    } catch (error) {
      say({ role: "assistant", text: "Error: " + errorMessage(error) });
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  const apply = () => {
    if (!pending) return;
    onApplyFlow(pending.nodes, pending.edges);
    setPending(null);
    setMessages([{ role: "assistant", text: APPLIED }]);
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Enter") {
      e.preventDefault();
      void send();
    }
  };

  return (
    <aside
      aria-label="Asistente IA"
      className="flex h-full w-72 flex-col border-l border-zinc-200 bg-white text-zinc-800 shadow-xl dark:border-zinc-800 dark:bg-zinc-950 dark:text-zinc-100"
    >
      <header className="flex items-center justify-between border-b border-zinc-200 px-4 py-3 dark:border-zinc-800">
        <h2 className="text-sm font-semibold">Asistente IA</h2>
        <CloseButton onClose={onClose} />
      </header>

      <div role="log" className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto p-3">
        {messages.map((m, i) => (
          <p
            key={i}
            className={
              "max-w-[85%] whitespace-pre-wrap break-words rounded-lg px-3 py-2 text-xs " +
              (m.role === "user"
                ? "self-end bg-emerald-50 text-emerald-900 dark:bg-emerald-500/15 dark:text-emerald-100"
                : "self-start bg-zinc-100 text-zinc-700 dark:bg-zinc-800 dark:text-zinc-200")
            }
          >
            {m.text}
          </p>
        ))}
        {busy && (
          <p className="flex items-center gap-2 self-start text-xs text-zinc-500 dark:text-zinc-400">
            <SpinnerIcon size={12} className="animate-spin" />
            Generando...
          </p>
        )}
        <div ref={listEnd} />
      </div>

      <div className="flex flex-col gap-2 border-t border-zinc-200 p-3 dark:border-zinc-800">
        {pending && (
          <button
            type="button"
            onClick={apply}
            className="rounded-md bg-emerald-500 px-3 py-1.5 text-xs font-medium text-white hover:bg-emerald-600"
          >
            Aplicar al canvas
          </button>
        )}
        <div className="flex gap-2">
          <input
            value={input}
            onChange={(e) => setInput(e.target.value)}
            onKeyDown={onKeyDown}
            placeholder="Describí el flujo..."
            className="min-w-0 flex-1 rounded-md border border-zinc-200 bg-white px-2 py-1.5 text-xs outline-none focus:border-emerald-400 dark:border-zinc-700 dark:bg-zinc-900"
          />
          <button
            type="button"
            aria-label="Enviar"
            disabled={busy || input.trim() === ""}
            onClick={() => void send()}
            className="rounded-md bg-zinc-900 px-3 py-1.5 text-xs font-medium text-white hover:bg-zinc-700 disabled:opacity-40 dark:bg-zinc-100 dark:text-zinc-900 dark:hover:bg-zinc-300"
          >
            Enviar
          </button>
        </div>
      </div>
    </aside>
  );
}
