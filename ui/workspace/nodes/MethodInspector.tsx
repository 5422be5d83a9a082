// Edits a request node: method, repeat count, headers, body and authorisation.
import { useEffect, useState } from "react";
import {
  DEFAULT_AUTH,
  DEFAULT_BODY_TYPE,
  type MethodFlowNode,
  type NodeDataPatch,
} from "../records";
import { PairEditor } from "../pairs/PairEditor";
import { clampRepeatCount, formBody, formRows, JSON_BODY_TEMPLATE } from "./requestRules";
import { Choice, FieldLabel, textInput } from "../widgets/fields";

export type MethodInspectorProps = {
  node: MethodFlowNode;
  setNodeData(nodeId: string, fields: NodeDataPatch): void;
};

const METHOD_BUTTONS = [
  ["GET", "#10b981"],
  ["POST", "#3b82f6"],
  ["DELETE", "#ef4444"],
  ["UPDATE", "#f59e0b"],
] as const;
const BODY_TYPES = ["json", "text", "form"] as const;
const AUTH_TYPES = ["None", "Basic", "Bearer"] as const;

const bodyArea =
  "h-28 w-full resize-none rounded-md border border-zinc-200 bg-white p-2 font-mono text-[11px] text-zinc-800 " +
  "outline-none focus:border-emerald-400 dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-100";

function RepeatInput({ value, onChange }: { value: number; onChange(n: number): void }) {
  // The field keeps what is typed (an empty field while retyping); the node keeps the clamped count.
  const [text, setText] = useState(String(value));
  useEffect(() => {
    setText((current) => (clampRepeatCount(current) === value ? current : String(value)));
  }, [value]);
  return (
    <input
      type="number"
      min={1}
      max={99}
      aria-label="Repetir"
      className={textInput + " w-20"}
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        onChange(clampRepeatCount(e.target.value));
      }}
      onBlur={() => setText(String(value))}
    />
  );
}

export function MethodInspector({ node, setNodeData }: MethodInspectorProps) {
  const { data, id } = node;
  const set = (fields: NodeDataPatch) => setNodeData(id, fields);
  const bodyType = data.bodyType ?? DEFAULT_BODY_TYPE;
  const auth = data.auth ?? DEFAULT_AUTH;

  return (
    <div className="flex flex-col gap-4">
      <div>
        <FieldLabel>Method</FieldLabel>
        <div className="flex gap-1" role="group" aria-label="Method">
          {METHOD_BUTTONS.map(([m, color]) => (
            <Choice
              key={m}
              active={data.method === m}
              color={color}
              onClick={() => set({ method: m })}
            >
              {m}
            </Choice>
          ))}
        </div>
      </div>
      <div>
        <FieldLabel>Repetir</FieldLabel>
        <div className="flex items-center gap-2">
          <RepeatInput
            value={data.repeatCount ?? 1}
            onChange={(repeatCount) => set({ repeatCount })}
          />
          <span className="text-xs text-zinc-500">veces</span>
        </div>
      </div>
      <div>
        <FieldLabel>Headers</FieldLabel>
        <PairEditor pairs={data.headers ?? []} onChange={(headers) => set({ headers })} />
      </div>
      <div>
        <FieldLabel>Body</FieldLabel>
        <div className="mb-2 flex gap-1" role="group" aria-label="Body">
          {BODY_TYPES.map((t) => (
            <Choice key={t} active={bodyType === t} onClick={() => set({ bodyType: t })}>
              {t.toUpperCase()}
            </Choice>
          ))}
        </div>
        {bodyType === "form" ? (
          <PairEditor
            pairs={formRows(data.body)}
            onChange={(rows) => set({ body: formBody(rows) })}
          />
        ) : bodyType === "text" ? (
          <textarea
            aria-label="Body"
            className={bodyArea}
            placeholder="Texto plano..."
            value={data.body ?? ""}
            onChange={(e) => set({ body: e.target.value })}
          />
        ) : (
          <textarea
            aria-label="Body"
            className={bodyArea}
            value={data.body ?? JSON_BODY_TEMPLATE}
            onChange={(e) => set({ body: e.target.value })}
          />
        )}
      </div>
      <div>
        <FieldLabel>Auth</FieldLabel>
        <div className="mb-2 flex gap-1" role="group" aria-label="Auth">
          {AUTH_TYPES.map((a) => (
            <Choice key={a} active={auth === a} onClick={() => set({ auth: a })}>
              {a}
            </Choice>
          ))}
        </div>
        {(auth === "Basic" || auth === "Bearer") && (
          <input
            aria-label="Valor de autenticación"
            className={textInput + " font-mono"}
            placeholder={auth === "Basic" ? "usuario:contraseña" : "Token"}
            value={data.authValue ?? ""}
            onChange={(e) => set({ authValue: e.target.value })}
          />
        )}
      </div>
    </div>
  );
}
