// Sample records: values made up from a field's name and type, and the JSON
// body that a list of rows becomes.
import type { MockApi } from "./mockApis";

export type MockField = MockApi["fields"][number];
export type SampleRow = Record<string, string>;

export const sampleProducts = [
  "Laptop Gamer",
  "Teclado Mecánico",
  'Monitor 27"',
  "Mouse Inalámbrico",
  "Audífonos Bluetooth",
  'Tablet 10"',
  "Cámara Digital",
  "Impresora Láser",
  "Router WiFi",
  "Altavoz Portátil",
];

export const samplePersons = [
  "Lucía Fernández",
  "Mateo García",
  "Valentina López",
  "Santiago Martínez",
  "Camila Rodríguez",
  "Diego Sánchez",
  "Sofía Romero",
  "Joaquín Torres",
  "Martina Díaz",
  "Tomás Álvarez",
];

export const sampleDescriptions = [
  "Producto de alta calidad",
  "Modelo profesional 2024",
  "Versión estándar",
  "Edición premium",
  "Color negro mate",
  "Nuevo modelo mejorado",
];

export const sampleEmailDomains = [
  "example.com",
  "correo.test",
  "mail.example.org",
  "demo.example.net",
  "ejemplo.test",
];

const has = (name: string, words: string[]) => words.some((w) => name.includes(w));
const between = (random: () => number, low: number, count: number) =>
  String(low + Math.floor(random() * count));

/** A record whose keys may be any text, "__proto__" included. */
export function emptyRecord<T>(): Record<string, T> {
  return Object.create(null) as Record<string, T>;
}

/** The value of a field for row `i` (from 0), chosen by words found in its name. */
export function sampleValue(
  field: MockField,
  i: number,
  random: () => number = Math.random,
): string {
  const n = field.name.toLowerCase();
  switch (field.type) {
    case "int":
      if (has(n, ["precio", "price", "pvp"])) return between(random, 10, 900);
      if (has(n, ["edad", "age"])) return between(random, 18, 50);
      return between(random, 1, 1000);
    case "float":
      return (random() * 10000).toFixed(2);
    case "bool":
      return random() < 0.5 ? "true" : "false";
  }
  if (has(n, ["email", "correo"])) return "user" + (i + 1) + "@" + sampleEmailDomains[i % 5];
  let value: string;
  if (has(n, ["descripcion", "description", "cuerpo", "body", "detalle"])) {
    value = sampleDescriptions[i % 6];
  } else if (has(n, ["usuari", "cliente", "autor"])) {
    value = samplePersons[i % 10];
  } else {
    value = sampleProducts[i % 10];
  }
  return field.maxLength ? value.slice(0, field.maxLength) : value;
}

/** `n` rows; a later field of the same name wins. */
export function generateSampleRows(
  fields: MockField[],
  n: number,
  random: () => number = Math.random,
): SampleRow[] {
  return Array.from({ length: n }, (_, i) => {
    const row = emptyRecord<string>();
    for (const field of fields) row[field.name] = sampleValue(field, i, random);
    return row;
  });
}

/** A row of the fields' own values, empty where a field has none. */
export function rowOfFieldValues(fields: MockField[]): SampleRow {
  const row = emptyRecord<string>();
  for (const field of fields) row[field.name] = field.value ?? "";
  return row;
}

function numberOf(text: string): number {
  const value = Number(text.trim());
  return Number.isFinite(value) ? value : 0;
}

function cellValue(type: string, text: string): unknown {
  if (type === "int" || type === "float") return numberOf(text);
  if (type === "bool") return text === "true" || text === "1";
  return text;
}

const pretty = (value: unknown) => JSON.stringify(value, null, 2);

/** The served body of the rows: one object per row, "id" first. */
export function sampleRecordsJson(fields: MockField[], rows: SampleRow[]): string {
  return pretty(
    rows.map((row, i) => {
      const record = emptyRecord<unknown>();
      record.id = i + 1;
      for (const field of fields) {
        const cell = Object.prototype.hasOwnProperty.call(row, field.name) ? row[field.name] : "";
        record[field.name] = cellValue(field.type, typeof cell === "string" ? cell : "");
      }
      return record;
    }),
  );
}

/** What the creation dialog shows as the answer the API will give. */
export function previewResponse(fields: MockField[], rows: SampleRow[]): string {
  if (fields.length === 0) return pretty({ message: "Agregá campos para ver la respuesta" });
  if (rows.length > 0) return sampleRecordsJson(fields, rows);
  const record = emptyRecord<unknown>();
  record.id = 1;
  for (const field of fields) {
    if (field.type === "int" || field.type === "float") record[field.name] = 0;
    else if (field.type === "bool") record[field.name] = false;
    else record[field.name] = field.value || field.name + "_ejemplo";
  }
  return pretty(record);
}
