// "Añadir en lote": fields written as "name:type, name:type" on one line.
import { useState } from "react";
import { fieldTypes } from "../../operations";
import type { MockField } from "../../sampleData";
import { input, secondaryButton } from "../look";
import { Collapsible, onEnter } from "./parts";

/** The fields of the text; an unknown or missing type is "string", a piece without a name goes. */
function batchFields(text: string): MockField[] {
  return text
    .split(",")
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "")
    .map((piece) => {
      const [name = "", type = ""] = piece.split(":").map((p) => p.trim());
      return { name, type: fieldTypes.includes(type) ? type : "string" };
    })
    .filter((field) => field.name !== "");
}

export function BatchEntry({ onAdd }: { onAdd(fields: MockField[]): void }) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState("");
  const apply = () => {
    onAdd(batchFields(text));
    setText("");
  };
  return (
    <Collapsible title="Añadir en lote" open={open} onToggle={() => setOpen(!open)}>
      <div className="flex items-center gap-1.5">
        <textarea
          aria-label="Campos en lote"
          rows={1}
          className={input + " flex-1 resize-none font-mono"}
          placeholder="nombre:string, precio:int, descripcion:string"
          value={text}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={onEnter(apply)}
        />
        <button type="button" className={secondaryButton} onClick={apply}>
          Añadir
        </button>
      </div>
    </Collapsible>
  );
}
