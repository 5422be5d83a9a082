// Proposals made without any network, from keyword tables: the entity the
// description names, the methods it asks for, and example records.
import { placeholderBaseUrl } from "../records";
import type { FlowEdge, FlowNode } from "../records";

export type FieldType = "string" | "int" | "bool";
export type GeneratedField = { name: string; type: FieldType | (string & {}) };

/** A proposed mock API. */
export type GeneratedMockApi = {
  name: string;
  path: string;
  methods: string[];
  fields: GeneratedField[];
  /** An example record as JSON text. */
  body: string;
  /** Example records; AI answers only, at most 20. */
  sampleData?: Record<string, unknown>[];
  /** Why the local generator stood in for the AI service's answer, when it did. */
  replaced?: string;
};

/** A proposed flow; inside it a node without an id is known as "node-" + its index. */
export type ProposedFlow = { nodes: FlowNode[]; edges: FlowEdge[] };

const f = (name: string, type: FieldType): GeneratedField => ({ name, type });

/** Entity words and their fields, in the order they are looked for. */
export const EntityFields: ReadonlyArray<readonly [string, readonly GeneratedField[]]> = [
  ["usuario", [f("id", "int"), f("nombre", "string"), f("email", "string")]],
  ["user", [f("id", "int"), f("name", "string"), f("email", "string")]],
  ["producto", [f("id", "int"), f("nombre", "string"), f("precio", "int"), f("stock", "int")]],
  ["product", [f("id", "int"), f("name", "string"), f("price", "int")]],
  ["orden", [f("id", "int"), f("total", "int"), f("estado", "string")]],
  ["order", [f("id", "int"), f("total", "int"), f("status", "string")]],
  ["tarea", [f("id", "int"), f("titulo", "string"), f("completada", "bool")]],
  ["task", [f("id", "int"), f("title", "string"), f("completed", "bool")]],
  ["libro", [f("id", "int"), f("titulo", "string"), f("autor", "string")]],
  ["book", [f("id", "int"), f("title", "string"), f("author", "string")]],
  ["comentario", [f("id", "int"), f("cuerpo", "string"), f("fecha", "string")]],
  ["comment", [f("id", "int"), f("body", "string"), f("date", "string")]],
];

const DEFAULT_FIELDS = [f("id", "int"), f("nombre", "string")];
export const EXAMPLE_EMAIL = "usuario@example.com";

const words = (text: string) => text.split(/\s+/).filter((w) => w !== "");

/** The first table entity named in the description, else its last word longer than 3, else "recurso". */
export function detectEntity(description: string): string {
  const text = description.toLowerCase();
  const known = EntityFields.find(([entity]) => text.includes(entity));
  if (known) return known[0];
  return (
    words(text)
      .filter((w) => w.length > 3)
      .pop() ?? "recurso"
  );
}

const METHOD_WORDS: ReadonlyArray<readonly [string, readonly string[]]> = [
  ["GET", ["get", "obtener", "listar"]],
  ["POST", ["post", "crear", "nuev"]],
  ["PUT", ["put", "update", "actualizar", "modificar"]],
  ["DELETE", ["delete", "eliminar", "borrar"]],
];

/** The methods the description asks for, in a fixed order; GET and POST when it names none. */
export function detectMethods(description: string): string[] {
  const text = description.toLowerCase();
  const found = METHOD_WORDS.filter(([, keys]) => keys.some((k) => text.includes(k))).map(
    ([method]) => method,
  );
  return found.length > 0 ? found : ["GET", "POST"];
}

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

export function mockApiName(description: string, entity: string): string {
  const start = words(description).slice(0, 4).join(" ");
  return start.length > 10 ? capitalised(entity) + " API" : capitalised(start);
}

export function exampleBody(fields: readonly GeneratedField[]): string {
  const record: Record<string, unknown> = {};
  for (const field of fields) {
    record[field.name] =
      field.type === "int"
        ? 1
        : field.type === "bool"
          ? true
          : field.name === "email"
            ? EXAMPLE_EMAIL
            : field.name + "_ejemplo";
  }
  return JSON.stringify(record, null, 2);
}

function fieldsOf(entity: string): GeneratedField[] {
  const row = EntityFields.find(([e]) => e === entity);
  return (row ? row[1] : DEFAULT_FIELDS).map((field) => ({ ...field }));
}

export function generateMockApiLocally(description: string): GeneratedMockApi {
  const entity = detectEntity(description);
  const fields = fieldsOf(entity);
  return {
    name: mockApiName(description, entity),
    path: ("/api/" + entity + "s").toLowerCase(),
    methods: detectMethods(description),
    fields,
    body: exampleBody(fields),
  };
}

export function generateFlowLocally(description: string): ProposedFlow {
  const entity = detectEntity(description);
  const plural = (entity + "s").toLowerCase();
  const methods = detectMethods(description);
  const method = methods[0] === "POST" ? "POST" : "GET";
  const withBody = methods.includes("POST") || methods.includes("PUT");
  return {
    nodes: [
      {
        id: "node-0",
        type: "url",
        position: { x: 0, y: 0 },
        data: {
          url: placeholderBaseUrl + "/" + plural,
          title: (method === "GET" ? "Obtener " : "Crear ") + plural,
          params: [],
          headers: [],
        },
      },
      {
        id: "node-1",
        type: "method",
        position: { x: 350, y: 0 },
        data: {
          method,
          headers: [],
          body: withBody ? exampleBody(fieldsOf(entity)) : "",
          bodyType: "json",
          auth: "none",
          authValue: "",
          repeatCount: 1,
        },
      },
    ],
    edges: [{ id: "edge-0-1", source: "node-0", target: "node-1", animated: true }],
  };
}
