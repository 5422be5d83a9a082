// A small JSON schema check: the subset of keywords people type by hand to
// assert the shape of an answer. Errors come in walk order.

export type SchemaError = { path: string; message: string };

type Schema = Record<string, unknown>;

const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);
const has = (o: object, key: string) => Object.prototype.hasOwnProperty.call(o, key);
const join = (path: string, step: string | number) =>
  path === "" ? String(step) : path + "." + step;

function kind(value: unknown): string {
  return typeof value === "string" || typeof value === "number" || typeof value === "boolean"
    ? typeof value
    : "object";
}

function typeHolds(type: unknown, value: unknown): boolean {
  switch (type) {
    case "string":
      return typeof value === "string";
    case "integer":
      return typeof value === "number" && Number.isInteger(value);
    case "number":
      return typeof value === "number";
    case "boolean":
      return typeof value === "boolean";
    default:
      // Other names and lists of names are not checked.
      return true;
  }
}

function checkItemCount(schema: Schema, value: unknown[], path: string, errors: SchemaError[]) {
  const { minItems, maxItems } = schema;
  if (typeof minItems === "number" && value.length < minItems)
    errors.push({ path, message: "Minimum items " + minItems });
  if (typeof maxItems === "number" && value.length > maxItems)
    errors.push({ path, message: "Maximum items " + maxItems });
}

function walk(value: unknown, schema: unknown, path: string, errors: SchemaError[]): void {
  if (!isObject(schema)) return;

  if (schema.type === "null") {
    if (value !== null) errors.push({ path, message: "Expected null" });
    return;
  }

  if (Array.isArray(schema.enum)) {
    const options = schema.enum as unknown[];
    const matches =
      (typeof value !== "object" || value === null) && options.some((o) => o === value);
    if (!matches)
      errors.push({
        path,
        message: "Expected one of: " + options.map((o) => String(o)).join(", "),
      });
    return;
  }

  if (schema.type === "object" || has(schema, "properties")) {
    if (!isObject(value)) {
      errors.push({ path, message: "Expected object" });
      return;
    }
    if (Array.isArray(schema.required)) {
      for (const name of schema.required) {
        if (!has(value, String(name)))
          errors.push({ path: join(path, String(name)), message: "Required field missing" });
      }
    }
    const properties = isObject(schema.properties) ? schema.properties : undefined;
    if (properties) {
      for (const name of Object.keys(properties)) {
        if (has(value, name)) walk(value[name], properties[name], join(path, name), errors);
      }
      if (schema.additionalProperties === false) {
        for (const name of Object.keys(value)) {
          if (!has(properties, name))
            errors.push({ path: join(path, name), message: "Unexpected field" });
        }
      }
    }
    return;
  }

  if (schema.type === "array") {
    if (!Array.isArray(value)) {
      errors.push({ path, message: "Expected array" });
      return;
    }
    if (has(schema, "items")) value.forEach((v, i) => walk(v, schema.items, join(path, i), errors));
    checkItemCount(schema, value, path, errors);
    return;
  }

  if (has(schema, "type") && !typeHolds(schema.type, value))
    errors.push({ path, message: "Expected " + schema.type + ", got " + kind(value) });
  const { minimum, maximum, minLength, maxLength, pattern } = schema;
  if (typeof value === "number") {
    if (typeof minimum === "number" && value < minimum)
      errors.push({ path, message: "Minimum " + minimum });
    if (typeof maximum === "number" && value > maximum)
      errors.push({ path, message: "Maximum " + maximum });
  }
  if (typeof value === "string") {
    if (typeof minLength === "number" && value.length < minLength)
      errors.push({ path, message: "Minimum length " + minLength });
    if (typeof maxLength === "number" && value.length > maxLength)
      errors.push({ path, message: "Maximum length " + maxLength });
    // An invalid pattern throws; the caller turns that into its verdict.
    if (typeof pattern === "string" && !new RegExp(pattern).test(value))
      errors.push({ path, message: "Does not match pattern " + pattern });
  }
  if (Array.isArray(value)) checkItemCount(schema, value, path, errors);
}

/** Checks a parsed value against a parsed schema; an empty list means valid. Throws on a bad pattern. */
export function validateJsonSchema(value: unknown, schema: unknown): SchemaError[] {
  const errors: SchemaError[] = [];
  walk(value, schema, "", errors);
  return errors;
}

/**
 * Reads both texts as JSON and checks them; every failure becomes one error
 * with an empty path, so nothing is thrown to the viewer.
 */
export function checkBodyAgainstSchema(schemaText: string, body: string): SchemaError[] {
  try {
    const schema: unknown = JSON.parse(schemaText);
    const value: unknown = JSON.parse(body);
    return validateJsonSchema(value, schema);
  } catch (err) {
    const message = err instanceof Error ? err.message : "";
    return [{ path: "", message: message || "Error al validar" }];
  }
}
