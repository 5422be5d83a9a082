// The three templates: a whole API's name, path and fields at one click.
import type { MockField } from "../../sampleData";
import { secondaryButton } from "../look";

const f = (name: string, type: string): MockField => ({ name, type });

export type MockTemplate = { label: string; name: string; path: string; fields: MockField[] };

const mockTemplates: MockTemplate[] = [
  {
    label: "Usuarios",
    name: "API Usuarios",
    path: "api/usuarios",
    fields: [f("nombre", "string"), f("email", "string"), f("edad", "int")],
  },
  {
    label: "Productos",
    name: "API Productos",
    path: "api/productos",
    fields: [
      f("nombre", "string"),
      f("precio", "int"),
      f("stock", "int"),
      f("descripcion", "string"),
    ],
  },
  {
    label: "Tareas",
    name: "API Tareas",
    path: "api/tareas",
    fields: [f("titulo", "string"), f("completada", "bool")],
  },
];

export function TemplateEntry({ onTemplate }: { onTemplate(template: MockTemplate): void }) {
  return (
    <div className="flex flex-wrap gap-1.5">
      {mockTemplates.map((t) => (
        <button
          key={t.label}
          type="button"
          className={secondaryButton}
          // A copy: the form may change the fields it is handed.
          onClick={() => onTemplate({ ...t, fields: t.fields.map((field) => ({ ...field })) })}
        >
          {t.label}
        </button>
      ))}
    </div>
  );
}
