// OpenAPI (and Swagger) documents in JSON or YAML, turned into one mock API
// per group of paths.
import type { FieldDef } from "../bridge";
import { generateUuid, randomPort } from "../../shell/ids";
import type { MockApi } from "../mockApis";
import { parseMiniYaml, YamlLimitError } from "../../shell/yaml";
import { fail, hasMember, isMap, member, setMember, textOf, type JsonMap } from "./values";
import { writtenBytes } from "../../shell/jsonSize";

export type OpenApiOperation = {
  path: string;
  method: string;
  summary: string;
  params: FieldDef[];
  responseBody: string;
};

export const OPENAPI_UNREADABLE = "No se pudo parsear el archivo OpenAPI (JSON ni YAML)";
export const OPENAPI_INVALID_JSON = "JSON inválido";
export const OPENAPI_NO_ENDPOINTS = "No se encontraron endpoints en la especificación";
export const OPENAPI_TOO_LARGE =
  "La especificación es demasiado grande para importarla: sus referencias ($ref) o ejemplos se expanden sin medida";

/** References followed one inside another before the rest are left in place. */
const MAX_REF_DEPTH = 20;

/**
 * Work allowed to resolving references, counted in members visited. Each
 * target is resolved at most once per depth, so real documents stay far
 * below this (GitHub's 13 MB description needs under 200,000); a document
 * built to multiply its references fails here within seconds instead of
 * holding the page.
 */
export const REF_WORK_LIMIT = 5_000_000;

/**
 * Size allowed to the example responses of one document, in characters as
 * written (indented): a small multiple of the document, and never less than
 * the floor. A reference or alias shared many times is written out in full
 * each time, and each line of a deep value carries its indentation, so a
 * small document can ask for gigabytes of examples. GitHub's description
 * (13 MB) writes under 3 MB of bodies.
 */
export const EXAMPLE_BYTES = { floor: 8 * 1024 * 1024, perDocumentByte: 4 };
const EXAMPLE_MAX_DEPTH = 1_000;

const fallbackBody = JSON.stringify({ id: 1, name: "ejemplo" }, null, 2);
const operationKeys = ["get", "post", "put", "patch", "delete"];

/** Follows a local JSON pointer ("#/a/b"); undefined when it finds nothing. */
export function resolvePointer(root: unknown, pointer: string): unknown {
  if (!pointer.startsWith("#/")) return undefined;
  let at: unknown = root;
  for (const raw of pointer.slice(2).split("/")) {
    const step = raw.replace(/~1/g, "/").replace(/~0/g, "~");
    if (Array.isArray(at)) {
      if (!/^(0|[1-9]\d*)$/.test(step) || Number(step) >= at.length) return undefined;
      at = at[Number(step)];
    } else if (hasMember(at, step)) {
      at = (at as JsonMap)[step];
    } else {
      return undefined;
    }
  }
  return at;
}

const isObject = (v: unknown): v is object => typeof v === "object" && v !== null;
const refOf = (v: unknown): string | undefined => {
  const ref = member(v, "$ref");
  return typeof ref === "string" ? ref : undefined;
};

/**
 * A container that holds a reference somewhere inside: its members (keys is
 * null for a list) with the holder of each member that is one, its own
 * reference if it is one, and its result per depth once known.
 */
type Holder = {
  node: object;
  keys: string[] | null;
  values: unknown[];
  inner: (Holder | null)[];
  ref: string | undefined;
  target?: { value: unknown; holder: Holder | null };
  results: unknown[];
};

/**
 * The containers of a tree (as parsed from text) that hold a "$ref", each
 * listed once: listing the members of a map with thousands of keys is slow in
 * some engines. Depth first, one member at a time, so the stack holds one path.
 *
 * YAML aliases make one container a member of many others, ten levels of
 * them a tree of billions of paths in a few hundred bytes, and an alias
 * inside its own anchor a cycle: each container is visited once, and a
 * member that leads back into a container still being visited is left as
 * it stands.
 */
function refHolders(root: object, holders: Map<object, Holder>): Holder | null {
  // `inner` is made only once a member turns out to be a holder.
  type Frame = {
    node: object;
    keys: string[] | null;
    size: number;
    next: number;
    inner: (Holder | null)[] | null;
  };
  const stack: Frame[] = [];
  // Containers being visited, and those visited that hold no reference.
  const plain = new Set<object>();
  const enter = (node: object) => {
    const keys = Array.isArray(node) ? null : Object.keys(node);
    const size = keys ? keys.length : (node as unknown[]).length;
    stack.push({ node, keys, size, next: 0, inner: null });
    plain.add(node);
  };
  const memberAt = (f: Frame, i: number) =>
    f.keys ? (f.node as JsonMap)[f.keys[i]] : (f.node as unknown[])[i];
  const noteHolder = (parent: Frame, holder: Holder) => {
    // The member just finished is the one before `next`.
    const inner = (parent.inner ??= []);
    while (inner.length < parent.next - 1) inner.push(null);
    inner.push(holder);
  };
  if (holders.has(root)) return holders.get(root)!;
  enter(root);
  for (;;) {
    const top = stack[stack.length - 1];
    if (top.next < top.size) {
      const child = memberAt(top, top.next++);
      if (!isObject(child) || plain.has(child)) continue;
      const known = holders.get(child);
      if (known) noteHolder(top, known);
      else enter(child);
      continue;
    }
    stack.pop();
    const ref = refOf(top.node);
    let holder: Holder | null = null;
    if (ref !== undefined || top.inner) {
      const values = top.keys
        ? top.keys.map((k) => (top.node as JsonMap)[k])
        : (top.node as unknown[]);
      const inner = top.inner ?? [];
      for (let i = inner.length; i < top.size; i++) inner.push(null);
      holder = {
        node: top.node,
        keys: top.keys,
        values,
        inner,
        ref,
        target: undefined,
        results: [],
      };
      holders.set(top.node, holder);
      plain.delete(top.node);
    }
    if (stack.length === 0) return holder;
    if (holder) noteHolder(stack[stack.length - 1], holder);
  }
}

/**
 * Replaces every local reference by its target, following references inside
 * targets in their turn; in a chain of references each inside the target of
 * the one before, the first 21 are followed and any further one stays.
 * Targets come from the unresolved document. A reference that finds nothing
 * (or an empty value) stays as it is.
 *
 * The result depends only on a value and its depth, so each is resolved once
 * and the result is shared by every reference to it: the work grows with the
 * document, not with the number of paths through its references. Subtrees
 * without references are shared with the input rather than copied. Fails
 * past `workLimit` members visited.
 */
export function resolveRefs(
  value: unknown,
  root: unknown,
  depth = 0,
  workLimit = REF_WORK_LIMIT,
): unknown {
  if (depth > MAX_REF_DEPTH || !isObject(value)) return value;
  const holders = new Map<object, Holder>();
  const rootHolder = isObject(root) ? refHolders(root, holders) : null;
  // A value inside the document was listed with it; one outside it is listed now.
  const start = value === root ? rootHolder : (holders.get(value) ?? refHolders(value, holders));
  if (!start) return value;

  const targets = new Map<string, Holder["target"]>();
  const targetOf = (holder: Holder) => {
    if (!holder.target) {
      const ref = holder.ref!;
      let target = targets.get(ref);
      if (!target) {
        const found = resolvePointer(root, ref);
        target = { value: found, holder: isObject(found) ? (holders.get(found) ?? null) : null };
        targets.set(ref, target);
      }
      holder.target = target;
    }
    return holder.target;
  };
  // Results are never undefined: parsed text holds no such value.
  const resolved = (v: unknown, holder: Holder | null, d: number) =>
    holder && d <= MAX_REF_DEPTH ? holder.results[d] : v;

  // Depth first, one need at a time. Nothing a value needs can wait on that
  // value in turn: members lie deeper in the tree, and a reference's target
  // one depth further.
  type Frame = { holder: Holder; d: number; next: number };
  const stack: Frame[] = [];
  let work = 0;
  const enter = (holder: Holder | null, d: number) => {
    if (!holder || d > MAX_REF_DEPTH || holder.results[d] !== undefined) return;
    work += holder.values.length + 1;
    if (work > workLimit) fail(OPENAPI_TOO_LARGE);
    stack.push({ holder, d, next: 0 });
  };
  enter(start, depth);
  while (stack.length > 0) {
    const top = stack[stack.length - 1];
    const { holder, d } = top;
    if (holder.ref !== undefined) {
      if (top.next++ === 0) {
        enter(targetOf(holder).holder, d + 1);
        continue;
      }
    } else if (top.next < holder.values.length) {
      enter(holder.inner[top.next++], d);
      continue;
    }
    stack.pop();
    holder.results[d] = combine(holder, d);
  }
  return resolved(value, start, depth);

  function combine(holder: Holder, d: number): unknown {
    if (holder.ref !== undefined) {
      const target = targetOf(holder);
      return target.value ? resolved(target.value, target.holder, d + 1) : holder.node;
    }
    const { keys, values, inner } = holder;
    const out = values.map((v, i) => resolved(v, inner[i], d));
    if (out.every((v, i) => v === values[i])) return holder.node;
    if (keys === null) return out;
    const map: JsonMap = {};
    for (let i = 0; i < keys.length; i++) setMember(map, keys[i], out[i]);
    return map;
  }
}

/** Members of a schema that combine others into it. */
const combinators = ["allOf", "oneOf", "anyOf"];
/** What a schema says of its own value, which parts of a whole do not say of the whole. */
const ownValues = ["example", "default", "enum"];

/**
 * Members copied while combining schemas, per document, before the import
 * gives up: schemas built to merge themselves over and over must not hold
 * the page. GitHub's description needs under 2,000.
 */
export const COMBINE_WORK_LIMIT = 5_000_000;

/**
 * What reading the schemas of one document keeps: the examples built, per
 * schema and depth (see `schemaExample`), and each schema made of others
 * combined once.
 */
export class SchemaReading {
  readonly examples: Map<object, unknown>[] = [];
  private readonly merged = new Map<object, JsonMap>();
  private work = 0;

  constructor(private readonly workLimit = COMBINE_WORK_LIMIT) {}

  /**
   * A schema with its "allOf" parts merged in, or its first "oneOf" (else
   * "anyOf") choice: the parts' members in order, then its own; properties
   * of all of them together, a later one replacing an earlier one of the
   * same name. An example, default or list of values of a part describes
   * that part alone, so it is taken only from a single part. A schema
   * without combinators is itself. Parts are combined before the whole, one
   * at a time, so parts nested far deeper than the call stack are read too;
   * a part that contains its own whole counts as empty.
   */
  combined(schema: JsonMap): JsonMap {
    if (!madeOfOthers(schema)) return schema;
    const known = this.merged.get(schema);
    if (known) return known;
    const stack: { schema: JsonMap; expanded: boolean }[] = [{ schema, expanded: false }];
    const open = new Set<object>();
    while (stack.length > 0) {
      const top = stack[stack.length - 1];
      if (this.merged.has(top.schema)) {
        stack.pop();
        continue;
      }
      const parts = partsOf(top.schema);
      if (!top.expanded) {
        top.expanded = true;
        open.add(top.schema);
        for (const part of parts) {
          if (isMap(part) && !open.has(part) && !this.merged.has(part) && madeOfOthers(part)) {
            stack.push({ schema: part, expanded: false });
          }
        }
        continue;
      }
      stack.pop();
      open.delete(top.schema);
      const out: JsonMap = {};
      const pieces = parts.map((p) =>
        isMap(p) ? (this.merged.get(p) ?? (open.has(p) ? {} : p)) : {},
      );
      for (const piece of pieces) this.mergeInto(out, piece, pieces.length === 1);
      this.mergeInto(out, top.schema, true);
      this.merged.set(top.schema, out);
    }
    return this.merged.get(schema)!;
  }

  private mergeInto(out: JsonMap, piece: JsonMap, withOwnValues: boolean) {
    for (const [key, value] of Object.entries(piece)) {
      if (++this.work > this.workLimit) fail(OPENAPI_TOO_LARGE);
      if (combinators.includes(key) || (!withOwnValues && ownValues.includes(key))) continue;
      if (key === "properties" && isMap(value)) {
        const properties: JsonMap = isMap(out.properties) ? out.properties : {};
        for (const [name, property] of Object.entries(value)) {
          if (++this.work > this.workLimit) fail(OPENAPI_TOO_LARGE);
          setMember(properties, name, property);
        }
        setMember(out, key, properties);
      } else {
        setMember(out, key, value);
      }
    }
  }
}

/** Whether a schema is made of others: it has parts or choices. */
function madeOfOthers(schema: JsonMap): boolean {
  for (const key of combinators) {
    const parts = member(schema, key);
    if (Array.isArray(parts) && parts.length > 0) return true;
  }
  return false;
}

/** The schemas a schema is made of: all its "allOf" parts, or its first choice. */
function partsOf(schema: JsonMap): unknown[] {
  const all = member(schema, "allOf");
  const parts = Array.isArray(all) ? [...all] : [];
  for (const key of ["oneOf", "anyOf"]) {
    const choices = member(schema, key);
    if (Array.isArray(choices) && choices.length > 0) {
      parts.push(choices[0]);
      break;
    }
  }
  return parts;
}

const combinedIn = (schema: unknown, reading: SchemaReading) =>
  isMap(schema) ? reading.combined(schema) : schema;

/** One field definition per property of an object schema. */
export function schemaFields(schema: unknown, reading = new SchemaReading()): FieldDef[] {
  const properties = member(combinedIn(schema, reading), "properties");
  if (!isMap(properties)) return [];
  return Object.entries(properties).map(([name, declared]) => {
    const property = combinedIn(declared, reading);
    const type = member(property, "type");
    if (type === "integer" || type === "number") return { name, type: "int" };
    if (type === "boolean") return { name, type: "bool" };
    if (type === "object") return { name, type: "object" };
    if (type === "array") {
      if (!hasMember(property, "items")) return { name, type: "array" };
      const itemType = member(combinedIn(member(property, "items"), reading), "type");
      return {
        name,
        type:
          typeof itemType === "string" && itemType !== "" ? "array_" + itemType : "array_object",
      };
    }
    return { name, type: "string" };
  });
}

/**
 * An example value for a schema: its own example, default or first enum
 * value, else one built from its type down to five levels; a schema made of
 * others ("allOf", "oneOf", "anyOf") as they combine. A schema reached again
 * at the same depth gives the same (shared) value, so a schema whose
 * properties all refer to one schema costs one build per level, not one per
 * property; `writtenBytes` then tells how large the written text would be.
 */
export function schemaExample(
  declared: unknown,
  depth = 0,
  reading = new SchemaReading(),
): unknown {
  if (!isMap(declared) || depth > 5) return "{{ejemplo}}";
  const built = reading.examples[depth]?.get(declared);
  if (built !== undefined) return built;
  const schema = reading.combined(declared);
  let example: unknown;
  const choices = member(schema, "enum");
  const type = member(schema, "type");
  if (hasMember(schema, "example")) {
    example = schema.example;
  } else if (hasMember(schema, "default")) {
    example = schema.default;
  } else if (Array.isArray(choices) && choices.length > 0) {
    example = choices[0];
  } else if (type === "object" || hasMember(schema, "properties")) {
    const out: JsonMap = {};
    const properties = member(schema, "properties");
    if (isMap(properties)) {
      for (const [name, property] of Object.entries(properties)) {
        setMember(out, name, schemaExample(property, depth + 1, reading));
      }
    }
    example = out;
  } else if (type === "array") {
    example = hasMember(schema, "items") ? [schemaExample(schema.items, depth + 1, reading)] : [];
  } else if (type === "integer" || type === "number") {
    example = 1;
  } else if (type === "boolean") {
    example = true;
  } else {
    example = "ejemplo";
  }
  // Parsed text holds no undefined, so a stored example is never mistaken for none.
  (reading.examples[depth] ??= new Map()).set(declared, example);
  return example;
}

/** A path of maps from a value; undefined as soon as a step is missing. */
const dig = (value: unknown, ...keys: string[]) =>
  keys.reduce<unknown>((at, key) => member(at, key), value);

/**
 * The example a response gives as it stands: its JSON content's "example",
 * else the value of the first of its "examples" that has one; in a Swagger
 * 2.0 document its "examples" entry for JSON. Undefined when it gives none.
 */
function responseExample(response: unknown): unknown {
  const media = dig(response, "content", "application/json");
  if (hasMember(media, "example")) return member(media, "example");
  const named = member(media, "examples");
  if (isMap(named)) {
    for (const example of Object.values(named)) {
      if (hasMember(example, "value")) return member(example, "value");
    }
  }
  const swagger = member(response, "examples");
  if (hasMember(swagger, "application/json")) return member(swagger, "application/json");
  return undefined;
}

/** The schema of a request's JSON body, or of its "body" parameter in Swagger 2.0. */
function requestSchemaOf(operation: JsonMap): unknown {
  const schema = dig(operation, "requestBody", "content", "application/json", "schema");
  if (schema !== undefined) return schema;
  const parameters = member(operation, "parameters");
  if (!Array.isArray(parameters)) return undefined;
  return member(
    parameters.find((p) => member(p, "in") === "body"),
    "schema",
  );
}

/**
 * The operations of a document's paths, in document order. Fails when their
 * example bodies would write more than `exampleBytes`.
 */
export function openApiOperations(
  document: unknown,
  exampleBytes = EXAMPLE_BYTES.floor,
): OpenApiOperation[] {
  const paths = member(document, "paths");
  if (paths === undefined || paths === null) return [];
  if (!isMap(paths)) fail('El campo "paths" de la especificación no es un mapa de rutas');
  const operations: OpenApiOperation[] = [];
  let bytesLeft = exampleBytes;
  const reading = new SchemaReading();
  const exampleBody = (given: unknown, schema: unknown): string => {
    const example =
      given !== undefined ? given : schema ? schemaExample(schema, 0, reading) : undefined;
    if (!example) return fallbackBody;
    // Measured before it is written: the text itself may be what is too large.
    bytesLeft -= writtenBytes(example, bytesLeft, EXAMPLE_MAX_DEPTH);
    if (!(bytesLeft >= 0)) fail(OPENAPI_TOO_LARGE);
    return JSON.stringify(example, null, 2);
  };
  for (const [docPath, pathItem] of Object.entries(paths)) {
    if (!isMap(pathItem)) fail("La ruta " + docPath + " de la especificación no es un mapa");
    for (const [key, operation] of Object.entries(pathItem)) {
      if (!operationKeys.includes(key)) continue;
      const method = key.toUpperCase();
      if (!isMap(operation)) {
        fail("La operación " + method + " " + docPath + " de la especificación no es un mapa");
      }
      const responses = member(operation, "responses");
      const response = member(responses, "200") || member(responses, "201");
      // Swagger 2.0 puts the schema right under the response.
      const responseSchema =
        dig(response, "content", "application/json", "schema") ?? member(response, "schema");
      const summary = textOf(member(operation, "summary"));
      const responseFields = schemaFields(responseSchema, reading);
      operations.push({
        path: docPath.replace(/\{(\w+)\}/g, ":$1"),
        method,
        summary: summary !== "" ? summary : method + " " + docPath,
        params:
          responseFields.length > 0
            ? responseFields
            : schemaFields(requestSchemaOf(operation), reading),
        responseBody: exampleBody(responseExample(response), responseSchema),
      });
    }
  }
  return operations;
}

/** An operation group: the key and its operations, in order of first appearance. */
export type OperationGroup = { key: string; operations: OpenApiOperation[] };

/** "/users" falls in the group "/", "/users/:id" in "/users". */
export function groupOperations(operations: OpenApiOperation[]): OperationGroup[] {
  const groups = new Map<string, OpenApiOperation[]>();
  for (const op of operations) {
    const segments = op.path.split("/").filter((s) => s !== "");
    const key = "/" + segments.slice(0, -1).join("/");
    const group = groups.get(key);
    if (group) group.push(op);
    else groups.set(key, [op]);
  }
  return Array.from(groups, ([key, ops]) => ({ key, operations: ops }));
}

/**
 * A document's tree: JSON, else YAML. A text that opens like JSON and is not
 * JSON (a file cut short, a stray comma) is reported as invalid JSON rather
 * than read on as YAML.
 */
function readDocument(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    // Not JSON: YAML, of which JSON is a part.
  }
  try {
    return parseMiniYaml(text);
  } catch (error) {
    if (error instanceof YamlLimitError) fail(error.message);
    const first = text.trimStart()[0];
    fail(first === "{" || first === "[" ? OPENAPI_INVALID_JSON : OPENAPI_UNREADABLE);
  }
}

/**
 * Reads a document, resolves its references and gathers its operations by
 * group, with the document's "info" map.
 */
export function readOpenApi(text: string): { info: JsonMap; groups: OperationGroup[] } {
  let document = readDocument(text);
  document = resolveRefs(document, document);
  const info = member(document, "info");
  const exampleBytes = Math.max(EXAMPLE_BYTES.floor, EXAMPLE_BYTES.perDocumentByte * text.length);
  const operations = openApiOperations(document, exampleBytes);
  if (operations.length === 0) fail(OPENAPI_NO_ENDPOINTS);
  return { info: isMap(info) ? info : {}, groups: groupOperations(operations) };
}

/** The row of example values that a mock API made from fields starts with. */
function sampleRow(fields: FieldDef[]): Record<string, string> {
  const row: JsonMap = {};
  for (const f of fields) {
    setMember(
      row,
      f.name,
      f.type === "int" ? "1" : f.type === "bool" ? "true" : f.name + "_ejemplo",
    );
  }
  return row as Record<string, string>;
}

/** One new mock API per group of the document's paths. */
export function importOpenApi(text: string): MockApi[] {
  const { info, groups } = readOpenApi(text);
  return groups.map(({ key, operations }) => {
    const fields = new Map<string, FieldDef>();
    const methodBodies: MockApi["methodBodies"] = {};
    for (const op of operations) {
      // The first definition of a name fixes its place, the last one its type.
      for (const p of op.params) fields.set(p.name, p);
      methodBodies[op.method] = {
        statusCode: 200,
        responseBody: op.responseBody,
        responseHeaders: [],
      };
    }
    const words = operations[0].summary.split(" ").slice(0, 3).join(" ");
    const title = textOf(info.title);
    const fieldList = [...fields.values()];
    return {
      id: generateUuid(),
      // The root group holds the document's top-level resources, which no
      // one operation's summary describes ("Add a new"): it takes the
      // document's title.
      name: (key === "/" ? title || words : words || title) || "API",
      methods: [...new Set(operations.map((op) => op.method))],
      path: key.slice(1),
      port: randomPort(),
      running: false,
      serverId: null,
      statusCode: 200,
      responseBody: operations[operations.length - 1].responseBody,
      responseHeaders: [],
      delayMs: 0,
      methodBodies,
      fields: fieldList,
      sampleData: fieldList.length > 0 ? [sampleRow(fieldList)] : [],
      pinned: false,
    };
  });
}
