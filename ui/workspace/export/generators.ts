// One generator per language, each turning one prepared request into text
// that sends what the app would send. Everything taken from the canvas is
// written through the quoting of ./literals, so no value can run as code.
import type { HeaderPair } from "../records";
import type { ExportRequest } from "./exportRequests";
import {
  formatJson,
  javascriptKey,
  jsonString,
  OrderedObject,
  pythonLiteral,
  quoted,
  rustJsonMacroArgument,
  rustString,
} from "./literals";

/** The method as the app sends it: "UPDATE", in any letter case, goes out as PUT. */
export function wireMethod(method: string): string {
  return /^update$/i.test(method) ? "PUT" : method;
}

/** The query of the non-empty-keyed parameters, encoded as the run engine encodes it. */
export function queryString(params: HeaderPair[]): string {
  return params
    .filter((p) => p.key !== "")
    .map((p) => encodeURIComponent(p.key) + "=" + encodeURIComponent(p.value))
    .join("&");
}

export function fullUrl(request: ExportRequest): string {
  const query = queryString(request.params);
  if (query === "") return request.url;
  return request.url + (request.url.includes("?") ? "&" : "?") + query;
}

function hasHeader(headers: HeaderPair[], name: string): boolean {
  return headers.some((h) => h.key.toLowerCase() === name);
}

/** With an authorisation header of its own, no generator adds authorisation. */
function addedAuth(request: ExportRequest): "Bearer" | "Basic" | null {
  if (request.authValue === "" || hasHeader(request.headers, "authorization")) return null;
  return request.auth === "Bearer" || request.auth === "Basic" ? request.auth : null;
}

/** A Basic value split at its first colon; no password when there is none. */
export function splitBasic(value: string): { user: string; password: string | null } {
  const colon = value.indexOf(":");
  return colon < 0
    ? { user: value, password: null }
    : { user: value.slice(0, colon), password: value.slice(colon + 1) };
}

const namedHeaders = (request: ExportRequest) => request.headers.filter((h) => h.key !== "");

function parseJson(text: string): { value: unknown } | null {
  try {
    return { value: JSON.parse(text) };
  } catch {
    return null;
  }
}

// A method is written bare only when it is a plain word; anything else is
// data and is quoted like data.
const plainWord = (method: string) => /^[A-Za-z]+$/.test(method);

export function curlSnippet(request: ExportRequest): string {
  const method = wireMethod(request.method);
  const url = fullUrl(request);
  // A URL holding braces or brackets (a template, an IPv6 host) would be
  // expanded by curl's globbing into other addresses; one starting with a
  // dash would be read as an option.
  const urlArg =
    (/[[\]{}]/.test(url) ? "-g " : "") + (url.startsWith("-") ? "--url " : "") + quoted(url);
  const lines = [
    "curl" +
      (method === "GET" ? "" : " -X " + (plainWord(method) ? method : quoted(method))) +
      " " +
      urlArg,
  ];
  for (const h of namedHeaders(request)) lines.push("  -H " + quoted(h.key + ": " + h.value));
  const auth = addedAuth(request);
  if (auth === "Bearer") {
    lines.push("  -H " + quoted("Authorization: Bearer " + request.authValue));
  } else if (auth === "Basic") {
    // Without a colon curl would stop and ask for a password; the app sends an empty one.
    const { user, password } = splitBasic(request.authValue);
    lines.push("  -u " + quoted(user + ":" + (password ?? "")));
  }
  if (request.body !== "" && method !== "GET") {
    // -d reads a file when its text begins with "@"; --data-raw never does.
    const flag = request.body.startsWith("@") ? "--data-raw " : "-d ";
    lines.push("  " + flag + quoted(request.body));
    if (request.bodyType !== "form" && !hasHeader(request.headers, "content-type")) {
      lines.push("  -H " + quoted("Content-Type: application/json"));
    }
  }
  return lines.join(" \\\n");
}

// HTTPie reads each request item as a name, a separator and a value; these
// characters make separators, and a backslash before one makes it literal.
const HTTPIE_SEPARATOR = /[:;@=]/g;
// A backslash right before a separator cannot be written in an item at all.
const HTTPIE_UNWRITABLE = /\\[:;@=]/;
// Names that HTTPie takes as they are, also as nested JSON paths.
const HTTPIE_PLAIN_NAME = /^[\p{L}_][\p{L}\p{N}_ .-]*$/u;

/** An item value: a leading "@" or "=" would turn the item into a file or query item. */
const httpieValue = (value: string) => (/^[@=]/.test(value) ? "\\" + value : value);

/** The JSON body as one item per member, or null when HTTPie could not send it exactly so. */
function httpieJsonItems(body: unknown): string[] | null {
  if (typeof body !== "object" || body === null || Array.isArray(body)) return null;
  const entries = Object.entries(body);
  if (entries.length === 0 || !entries.every(([name]) => HTTPIE_PLAIN_NAME.test(name))) {
    return null;
  }
  return entries.map(([name, value]) =>
    // Strings go as text items; every other value, and text HTTPie would
    // alter, as raw JSON so that the server receives the same value.
    typeof value === "string" && !HTTPIE_UNWRITABLE.test(value)
      ? quoted(name + "=" + httpieValue(value))
      : quoted(name + ":=" + JSON.stringify(value)),
  );
}

export function httpieSnippet(request: ExportRequest): string {
  const method = wireMethod(request.method);
  const url = fullUrl(request);
  const items: string[] = [];
  const options: string[] = [];
  for (const h of namedHeaders(request)) {
    items.push(quoted(h.key.replace(HTTPIE_SEPARATOR, "\\$&") + ":" + httpieValue(h.value)));
  }
  const auth = addedAuth(request);
  if (auth === "Bearer") {
    items.push(quoted("Authorization:Bearer " + request.authValue));
  } else if (auth === "Basic") {
    // Without a colon HTTPie would stop and ask for a password; the app sends an empty one.
    const { user, password } = splitBasic(request.authValue);
    options.push(
      "-a " + (password === null ? quoted(user + ":") : quoted(user) + ":" + quoted(password)),
    );
  }
  if (request.body !== "" && method.toLowerCase() !== "get") {
    const parsed = request.bodyType === "form" ? null : parseJson(request.body);
    const jsonItems = parsed ? httpieJsonItems(parsed.value) : null;
    if (request.bodyType === "form") options.push("--form --raw " + quoted(request.body));
    else if (jsonItems) items.push(...jsonItems);
    else options.push("--raw " + quoted(request.body));
  }

  const head = method.toLowerCase() === "get" ? "" : plainWord(method) ? method : quoted(method);
  const start = (head === "" ? "" : head + " ") + quoted(url);
  // Options must come before the items (HTTPie stops reading items after
  // one). Whatever starts with a dash goes behind "--" so it is never
  // mistaken for an option; the options then lead.
  if ([head, url, ...items].some((arg) => arg.replace(/^"/, "").startsWith("-"))) {
    return [
      "http" + options.map((o) => " " + o).join("") + " -- " + start,
      ...items.map((i) => "  " + i),
    ].join(" \\\n");
  }
  return ["http " + start, ...[...items, ...options].map((arg) => "  " + arg)].join(" \\\n");
}

/** The headers as Python and JavaScript send them: one member per name, the last value winning. */
function headerObject(request: ExportRequest): OrderedObject {
  const headers = new OrderedObject();
  for (const h of namedHeaders(request)) headers.set(h.key, h.value);
  if (addedAuth(request) === "Bearer") headers.set("Authorization", "Bearer " + request.authValue);
  return headers;
}

// The methods that requests offers as functions of their own.
const PYTHON_METHODS = new Set(["get", "post", "put", "patch", "delete", "head", "options"]);

export function pythonSnippet(request: ExportRequest): string {
  const method = wireMethod(request.method);
  const lower = method.toLowerCase();
  const named = PYTHON_METHODS.has(lower);
  const args: string[] = named ? [] : [jsonString(method)];
  args.push(jsonString(request.url));
  const headers = headerObject(request);
  if (headers.size > 0) {
    args.push("headers=" + formatJson(headers, { indent: 4 }).replace(/\n/g, "\n    "));
  }
  if (request.body !== "" && lower !== "get") {
    const parsed = request.bodyType === "form" ? null : parseJson(request.body);
    args.push(
      parsed
        ? "json=" + formatJson(parsed.value, { indent: 2, literal: pythonLiteral })
        : "data=" + jsonString(request.body),
    );
  }
  if (request.params.length > 0) {
    const params = new OrderedObject();
    for (const p of request.params) if (p.key !== "") params.set(p.key, p.value);
    args.push("params=" + formatJson(params, { indent: 0 }));
  }
  return [
    "response = requests." + (named ? lower : "request") + "(",
    args.map((arg) => "  " + arg.replace(/\n/g, "\n  ")).join(",\n"),
    ")",
    "print(response.json())",
  ].join("\n");
}

export function javascriptSnippet(request: ExportRequest): string {
  const method = wireMethod(request.method);
  const options = new OrderedObject().set("method", method);
  const headers = headerObject(request);
  let body: string | undefined;
  if (request.body !== "" && method !== "GET") {
    if (request.bodyType === "form") {
      body = request.body;
    } else {
      if (!hasHeader(request.headers, "content-type")) {
        headers.set("Content-Type", "application/json");
      }
      body = parseJson(request.body) ? request.body : jsonString(request.body);
    }
  }
  if (headers.size > 0) options.set("headers", headers);
  if (body !== undefined) options.set("body", body);
  return [
    "fetch(" +
      jsonString(fullUrl(request)) +
      ", " +
      formatJson(options, { indent: 2, key: javascriptKey }) +
      ")",
    "  .then(r => r.json())",
    "  .then(data => console.log(data))",
    "  .catch(err => console.error(err))",
  ].join("\n");
}

// The methods that reqwest's client offers as functions of their own.
const RUST_METHODS = new Set(["get", "post", "put", "patch", "delete", "head"]);

export function rustSnippet(request: ExportRequest): string {
  const method = wireMethod(request.method);
  const lower = method.toLowerCase();
  const target = rustString(fullUrl(request));
  const call = RUST_METHODS.has(lower)
    ? lower + "(" + target + ")"
    : "request(reqwest::Method::from_bytes(" +
      rustString(method) +
      ".as_bytes()).unwrap(), " +
      target +
      ")";
  const steps: string[] = [];
  for (const h of namedHeaders(request)) {
    steps.push(".header(" + rustString(h.key) + ", " + rustString(h.value) + ")");
  }
  const auth = addedAuth(request);
  if (auth === "Bearer") {
    steps.push(".bearer_auth(" + rustString(request.authValue) + ")");
  } else if (auth === "Basic") {
    const { user, password } = splitBasic(request.authValue);
    const secret = password === null ? "None::<String>" : "Some(" + rustString(password) + ")";
    steps.push(".basic_auth(" + rustString(user) + ", " + secret + ")");
  }
  if (request.body !== "" && lower !== "get") steps.push(...rustBody(request));
  steps.push(".send()", ".await?;");
  return [
    "  let client = Client::new();",
    "",
    "  let resp = client." + call,
    ...steps.map((s) => "    " + s),
    "",
    "  let body = resp.text().await?;",
    '  println!("{}", body);',
    "  Ok(())",
  ].join("\n");
}

function rustBody(request: ExportRequest): string[] {
  const raw = (contentType: string) => [
    ...(hasHeader(request.headers, "content-type")
      ? []
      : [".header(" + rustString("Content-Type") + ", " + rustString(contentType) + ")"]),
    ".body(" + rustString(request.body) + ")",
  ];
  if (request.bodyType === "form") {
    const pairs = [...new URLSearchParams(request.body)];
    if (pairs.length === 0) return raw("application/x-www-form-urlencoded");
    return [
      ".form(&[" +
        pairs.map(([k, v]) => "(" + rustString(k) + ", " + rustString(v) + ")").join(", ") +
        "])",
    ];
  }
  if (!parseJson(request.body)) return [".body(" + rustString(request.body) + ")"];
  const literal = rustJsonMacroArgument(request.body);
  return literal === null
    ? raw("application/json")
    : [".json(&serde_json::json!(" + literal + "))"];
}
