// Editor of a list of key/value pairs. The owner holds the list; the editor
// only gives each row a stable identity so that the focused input survives
// the re-render that every keystroke causes.
import { useRef } from "react";
import type { HeaderPair } from "../records";

// One counter for the whole page, so identities never repeat across editors.
let nextRowId = 1;

export type PairEditorProps = {
  pairs: HeaderPair[];
  onChange(pairs: HeaderPair[]): void;
  keyLabel?: string;
  valueLabel?: string;
};

const inputClass =
  "min-w-0 flex-1 rounded-md border border-zinc-200 bg-white px-2 py-1 font-mono text-xs text-zinc-800 " +
  "outline-none focus:border-emerald-400 dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-100";

export function PairEditor({ pairs, onChange, keyLabel, valueLabel }: PairEditorProps) {
  const ids = useRef<number[]>([]);
  // A removed row gives up the last identity, an added one takes a fresh one.
  while (ids.current.length < pairs.length) ids.current.push(nextRowId++);
  if (ids.current.length > pairs.length) ids.current.length = pairs.length;

  const update = (index: number, field: "key" | "value", text: string) =>
    onChange(pairs.map((p, i) => (i === index ? { ...p, [field]: text } : p)));

  return (
    <div className="flex flex-col gap-1.5">
      {pairs.map((pair, i) => (
        <div key={ids.current[i]} className="flex items-center gap-1.5">
          <input
            className={inputClass}
            placeholder={keyLabel ?? "Key"}
            value={pair.key}
            onChange={(e) => update(i, "key", e.target.value)}
          />
          <input
            className={inputClass}
            placeholder={valueLabel ?? "Value"}
            value={pair.value}
            onChange={(e) => update(i, "value", e.target.value)}
          />
          <button
            type="button"
            aria-label="Quitar"
            className="rounded px-1.5 text-zinc-400 hover:bg-red-50 hover:text-red-500 dark:hover:bg-red-950"
            onClick={() => onChange(pairs.filter((_, j) => j !== i))}
          >
            ×
          </button>
        </div>
      ))}
      <button
        type="button"
        className="self-start rounded-md px-2 py-1 text-xs font-medium text-emerald-600 hover:bg-emerald-50 dark:text-emerald-400 dark:hover:bg-emerald-950"
        onClick={() => onChange([...pairs, { key: "", value: "" }])}
      >
        + Añadir
      </button>
    </div>
  );
}
