// The fields typed one by one: the list with a remove button each, and the
// new field's row (name, type, value, maximum length).
import { useState } from "react";
import { ChevronIcon } from "../../../shell/icons";
import { fieldTypes } from "../../operations";
import type { MockField } from "../../sampleData";
import { input, secondaryButton } from "../look";
import { onEnter } from "./parts";

const valuePlaceholder: Record<string, string> = {
  int: "0",
  float: "0.0",
  bool: "true",
  string: "val",
};

/** What the value input keeps of typed text for a field of that type. */
function allowedValue(type: string, text: string, maxText: string): string {
  if (type === "int") return text.replace(/\D/g, "");
  if (type === "float") {
    const kept = text.replace(/[^\d.]/g, "");
    const dot = kept.indexOf(".");
    return dot < 0 ? kept : kept.slice(0, dot + 1) + kept.slice(dot + 1).replace(/\./g, "");
  }
  const max = Number(maxText);
  return type === "string" && maxText !== "" && max > 0 ? text.slice(0, max) : text;
}

export function FieldEntry({
  fields,
  type,
  onType,
  onAdd,
  onRemove,
}: {
  fields: MockField[];
  /** The new field's type; a proposal from a description sets it too. */
  type: string;
  onType(type: string): void;
  onAdd(field: MockField): void;
  onRemove(index: number): void;
}) {
  const [name, setName] = useState("");
  const [value, setValue] = useState("");
  const [max, setMax] = useState("");

  const add = () => {
    const trimmed = name.trim();
    if (trimmed === "") return;
    const field: MockField = { name: trimmed, type };
    if (value !== "") field.value = value;
    if (max !== "") field.maxLength = Number(max);
    onAdd(field);
    setName("");
    setValue("");
    setMax("");
  };

  return (
    <>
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
                onClick={() => onRemove(i)}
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
          value={name}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={onEnter(add)}
        />
        <span className="relative w-24 shrink-0">
          <select
            aria-label="Tipo del campo"
            className={input + " appearance-none pr-6"}
            value={type}
            onChange={(e) => {
              onType(e.target.value);
              setValue(e.target.value === "bool" ? "true" : "");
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
          placeholder={valuePlaceholder[type] ?? "val"}
          value={value}
          onChange={(e) => setValue(allowedValue(type, e.target.value, max))}
          onKeyDown={onEnter(add)}
        />
        {type === "string" && (
          <input
            aria-label="Longitud máxima"
            title="Longitud máxima"
            className={input + " !w-16"}
            inputMode="numeric"
            placeholder="max"
            value={max}
            onChange={(e) => setMax(e.target.value.replace(/\D/g, ""))}
            onKeyDown={onEnter(add)}
          />
        )}
        <button type="button" aria-label="Añadir campo" className={secondaryButton} onClick={add}>
          +
        </button>
      </div>
    </>
  );
}
