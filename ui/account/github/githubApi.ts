// The code-hosting service as the page reaches it: its REST API (with the
// stored token) and its raw file content (never with a token). Base addresses
// are installation settings; tests point them at loopback fakes.
import { readCredential } from "../../shell/credentials";
import { GITHUB_TOKEN } from "../bridge";
import { getInstallationSettings } from "../../shell/settings";

/**
 * Limits of one request: a service that never answers must not keep an
 * analysis (and its spinner) going for ever, and a file read stops at a size
 * past which it is no use to the reader.
 */
export const requestLimits = {
  /** Each request, from sending to the last byte. */
  timeoutMs: 30_000,
  /** A source file to scan for routes; larger ones are passed over. */
  sourceFileBytes: 1024 * 1024,
  /** An OpenAPI or Swagger document. */
  documentBytes: 16 * 1024 * 1024,
};

/**
 * The text without its trailing "/". A walk rather than /\/+$/, which retries
 * from every slash of a long run not at the end: quadratic on outside input.
 */
export function trimTrailingSlashes(text: string): string {
  let end = text.length;
  while (end > 0 && text.charCodeAt(end - 1) === 0x2f) end--;
  return text.slice(0, end);
}

export function githubBases() {
  const s = getInstallationSettings();
  return {
    web: trimTrailingSlashes(s.githubWebBase),
    api: trimTrailingSlashes(s.githubApiBase),
    raw: trimTrailingSlashes(s.githubRawBase),
  };
}

/** One path segment as the address needs it: "a#b" must not end the path. */
const segment = (text: string) => encodeURIComponent(text);

/** The raw content address of a file: every segment of its path percent-encoded. */
export function rawFileUrl(owner: string, repo: string, branch: string, path: string): string {
  return [githubBases().raw, owner, repo, branch, ...path.split("/")]
    .map((part, i) => (i === 0 ? part : segment(part)))
    .join("/");
}

export function repoApiUrl(owner: string, repo: string, rest: string): string {
  return githubBases().api + "/repos/" + segment(owner) + "/" + segment(repo) + rest;
}

export class TooLargeError extends Error {}

/**
 * A failure of an analysis or a listing that the user must hear of, its
 * message in their words; it is never cached as an empty result.
 */
export class GithubFailure extends Error {
  constructor(
    message: string,
    readonly rateLimited = false,
  ) {
    super(message);
  }
}

/** Whether an answer of the REST API is its rate limit (primary or secondary). */
export function isRateLimit(response: Response): boolean {
  if (response.status === 429) return true;
  return (
    response.status === 403 &&
    (response.headers.get("x-ratelimit-remaining") === "0" || response.headers.has("retry-after"))
  );
}

export function rateLimitFailure(response: Response): GithubFailure {
  const reset = Number(response.headers.get("x-ratelimit-reset"));
  const when =
    reset > 0
      ? " a partir de las " +
        new Date(reset * 1000).toLocaleTimeString("es", { hour: "2-digit", minute: "2-digit" })
      : " en unos minutos";
  return new GithubFailure(
    "GitHub limitó las consultas: se alcanzó su límite de uso. Probá de nuevo" + when + ".",
    true,
  );
}

export function notFoundFailure(owner: string, repo: string, withToken: boolean): GithubFailure {
  const name = owner + "/" + repo;
  return new GithubFailure(
    withToken
      ? "No se encontró el repositorio " +
          name +
          " en GitHub, o tu cuenta vinculada no tiene acceso a él."
      : "No se encontró el repositorio " +
          name +
          " en GitHub: no existe o es privado. Para analizar un repositorio privado, vinculá tu cuenta con «Conectar a GitHub».",
  );
}

/**
 * GET with the request limit. Resolves with the response and its body read as
 * text (at most `maxBytes`), or rejects: network failure, the time limit, or
 * TooLargeError for a body past the size.
 */
export async function fetchText(
  url: string,
  headers: Record<string, string> = {},
  maxBytes = Infinity,
): Promise<{ response: Response; text: string }> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), requestLimits.timeoutMs);
  try {
    const response = await fetch(url, { headers, signal: abort.signal });
    const declared = Number(response.headers.get("content-length"));
    if (declared > maxBytes) {
      abort.abort();
      throw new TooLargeError(url);
    }
    return { response, text: await readCapped(response, maxBytes, abort) };
  } finally {
    clearTimeout(timer);
  }
}

async function readCapped(
  response: Response,
  maxBytes: number,
  abort: AbortController,
): Promise<string> {
  if (!response.body || maxBytes === Infinity) return response.text();
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let text = "";
  let read = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return text + decoder.decode();
    read += value.byteLength;
    if (read > maxBytes) {
      abort.abort();
      void reader.cancel().catch(() => {});
      throw new TooLargeError(response.url);
    }
    text += decoder.decode(value, { stream: true });
  }
}

/** The REST API's request headers: the stored token, when there is one. */
export async function githubApiHeaders(): Promise<Record<string, string>> {
  const headers: Record<string, string> = { Accept: "application/vnd.github.v3+json" };
  let token: string | null = null;
  try {
    token = await readCredential(GITHUB_TOKEN);
  } catch {
    // A store that cannot be read counts as no token.
  }
  if (token) headers.Authorization = "Bearer " + token;
  return headers;
}

/** One repository of the person whose token is stored. */
export type AccountRepository = {
  name: string;
  fullName: string;
  url: string;
  description: string;
  private: boolean;
};

const PAGE_SIZE = 100;

/** Every repository the token can see, page by page, in the order received. */
export async function listGithubRepositories(token: string): Promise<AccountRepository[]> {
  const headers = {
    Accept: "application/vnd.github.v3+json",
    Authorization: "Bearer " + token,
  };
  const list: AccountRepository[] = [];
  for (let page = 1; ; page++) {
    const url =
      githubBases().api + "/user/repos?per_page=100&page=" + page + "&sort=updated&type=all";
    const { response, text } = await fetchText(url, headers);
    if (isRateLimit(response)) throw rateLimitFailure(response);
    if (!response.ok) throw new Error("GitHub API error " + response.status);
    let items: unknown;
    try {
      items = JSON.parse(text);
    } catch {
      items = undefined;
    }
    if (!Array.isArray(items)) throw new Error("GitHub API error: respuesta no válida");
    for (const item of items) list.push(accountRepository(item));
    if (items.length !== PAGE_SIZE) return list;
  }
}

function accountRepository(item: unknown): AccountRepository {
  const r = (item && typeof item === "object" ? item : {}) as Record<string, unknown>;
  const text = (v: unknown) => (typeof v === "string" ? v : "");
  return {
    name: text(r.name),
    fullName: text(r.full_name),
    url: text(r.html_url),
    description: text(r.description),
    private: r.private === true,
  };
}
