// Stand-ins for the code-hosting service on 127.0.0.1, each base address a
// server of its own so that a request sent to the wrong one shows: the web
// pages (the OAuth authorisation and token exchange), the REST API and the raw
// file content. Like the real service, the API answers the CORS preflight
// that an Authorization header causes, refuses a wrong token with 401, hides
// private repositories from anonymous callers, and the raw host serves no
// private file without a token (the page never sends one).
import { readdirSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";

export const FAKE_TOKEN = "gho_fake_token";
export const FAKE_EMAIL = "octo@example.com";
const fixtures = join(dirname(fileURLToPath(import.meta.url)), "github-repos");

/** The files of a fixture repository under github-repos/NAME: {path: Buffer}. */
export function fixtureFiles(name) {
  const root = join(fixtures, name);
  const files = {};
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const full = join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else files[relative(root, full)] = readFileSync(full);
    }
  };
  walk(root);
  // Paths in byte order, as the service's tree lists them.
  return Object.fromEntries(Object.entries(files).sort(([a], [b]) => (a < b ? -1 : 1)));
}

/**
 * The fixture repositories under the owner "acme", one per scanned situation.
 * Files that the project's own ignore rules would keep out of version control
 * (a dependency folder) are added here.
 */
export function fixtureRepos() {
  return {
    "acme/polyglot": {
      files: {
        ...fixtureFiles("polyglot"),
        "node_modules/express/index.js": 'app.get("/from-a-dependency", handler);\n',
      },
      description: "Routes in every scanned language",
    },
    "acme/petstore": { files: fixtureFiles("petstore"), description: "An OpenAPI document" },
    "acme/swagger": { files: fixtureFiles("swagger") },
    "acme/legacy": { files: fixtureFiles("legacy"), branch: "master" },
    "acme/private-api": { files: fixtureFiles("private-api"), private: true },
    "acme/empty": { files: fixtureFiles("empty"), description: null },
  };
}

function listen(handler) {
  const received = [];
  const hanging = new Set();
  const server = createServer((req, res) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      received.push({ method: req.method, url: req.url, headers: req.headers, body });
      const reply = handler(req, new URL(req.url, "http://fake"), body);
      if (reply === "hang") {
        hanging.add(res);
        return;
      }
      const send = () => {
        res.writeHead(reply.status, reply.headers ?? {});
        res.end(reply.body ?? "");
      };
      if (reply.after) {
        hanging.add(res);
        reply.after.then(send);
      } else send();
    });
  });
  return new Promise((done) =>
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      done({
        server,
        port,
        url: `http://127.0.0.1:${port}`,
        received,
        /** Requests other than CORS preflights. */
        requests: () => received.filter((r) => r.method !== "OPTIONS"),
        close: () =>
          new Promise((r) => {
            for (const res of hanging) res.destroy();
            server.closeAllConnections?.();
            server.close(r);
          }),
      });
    }),
  );
}

/**
 * A test's override first: "hang", a reply of its own, or `{after}` to send
 * the usual answer once that promise settles.
 */
function overridden(override, req, url, cors, answer) {
  const special = override?.(req, url);
  if (special === "hang") return special;
  if (special?.status !== undefined)
    return { ...special, headers: { ...cors, ...special.headers } };
  const reply = answer(req, url);
  return special?.after ? { ...reply, after: special.after } : reply;
}

const json = (status, value, headers = {}) => ({
  status,
  headers: { "Content-Type": "application/json; charset=utf-8", ...headers },
  body: typeof value === "string" ? value : JSON.stringify(value),
});

const apiCors = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Expose-Headers":
    "ETag, Link, Location, Retry-After, X-GitHub-OTP, X-RateLimit-Limit, X-RateLimit-Remaining, X-RateLimit-Used, X-RateLimit-Resource, X-RateLimit-Reset",
};

/**
 * Starts the three fakes. `repos` maps "owner/name" to {files, branch = "main",
 * private = false, description, treeSizes}. `state` can be changed while they run:
 * `token` (the only token the API accepts), `issuedToken` (what a sign-in
 * hands out), `rateLimited`, `accountRepos` (what /user/repos lists; by
 * default every repository), and `api`/`raw` overrides (request, url) =>
 * reply | "hang" | undefined. A reply with `after` (a promise) is sent when
 * that settles; one without status or body falls through to the usual answer.
 */
export async function startGithubFakes({ repos = fixtureRepos(), token = FAKE_TOKEN } = {}) {
  const fresh = () => ({
    repos,
    token,
    issuedToken: token,
    rateLimited: false,
    accountRepos: undefined,
    api: undefined,
    raw: undefined,
  });
  const state = fresh();
  let web;

  const accountRepo = (fullName, repo) => ({
    id: fullName.length,
    name: fullName.split("/")[1],
    full_name: fullName,
    html_url: `${web.url}/${fullName}`,
    description: repo.description ?? null,
    private: repo.private === true,
  });

  const api = await listen((req, url) => overridden(state.api, req, url, apiCors, apiAnswer));

  function apiAnswer(req, url) {
    if (req.method === "OPTIONS") {
      return {
        status: 204,
        headers: {
          ...apiCors,
          "Access-Control-Allow-Headers":
            "Authorization, Content-Type, If-Match, If-Modified-Since, If-None-Match, If-Unmodified-Since, Accept-Encoding, X-GitHub-OTP, X-Requested-With, User-Agent, GraphQL-Features, X-Github-Next-Global-ID, X-GitHub-Api-Version",
          "Access-Control-Allow-Methods": "GET, POST, PATCH, PUT, DELETE",
          "Access-Control-Max-Age": "86400",
        },
      };
    }
    if (state.rateLimited) {
      return json(
        403,
        {
          message: "API rate limit exceeded for 127.0.0.1.",
          documentation_url: "https://docs.github.com/rest/overview/rate-limits-for-the-rest-api",
        },
        { ...apiCors, "X-RateLimit-Limit": "60", "X-RateLimit-Remaining": "0" },
      );
    }
    const auth = req.headers.authorization;
    if (auth !== undefined && auth !== `Bearer ${state.token}`)
      return json(401, { message: "Bad credentials", status: "401" }, apiCors);
    const signedIn = auth !== undefined;

    const tree = url.pathname.match(/^\/repos\/([^/]+)\/([^/]+)\/git\/trees\/([^/]+)$/);
    if (tree && req.method === "GET") {
      const [owner, name, branch] = tree.slice(1).map(decodeURIComponent);
      const repo = state.repos[`${owner}/${name}`];
      if (!repo || (repo.private && !signedIn) || (repo.branch ?? "main") !== branch)
        return json(404, { message: "Not Found", status: "404" }, apiCors);
      const entries = treeOf(repo.files, repo.treeSizes);
      return json(200, { sha: "f".repeat(40), tree: entries, truncated: false }, apiCors);
    }
    const about = url.pathname.match(/^\/repos\/([^/]+)\/([^/]+)$/);
    if (about && req.method === "GET") {
      const fullName = about.slice(1).map(decodeURIComponent).join("/");
      const repo = state.repos[fullName];
      if (!repo || (repo.private && !signedIn))
        return json(404, { message: "Not Found", status: "404" }, apiCors);
      return json(
        200,
        { ...accountRepo(fullName, repo), default_branch: repo.branch ?? "main" },
        apiCors,
      );
    }
    if (url.pathname === "/user/repos" && req.method === "GET") {
      if (!signedIn) return json(401, { message: "Requires authentication" }, apiCors);
      const all =
        state.accountRepos ??
        Object.entries(state.repos).map(([fullName, repo]) => accountRepo(fullName, repo));
      const perPage = Number(url.searchParams.get("per_page") ?? 30);
      const page = Number(url.searchParams.get("page") ?? 1);
      return json(200, all.slice((page - 1) * perPage, page * perPage), apiCors);
    }
    // The native sign-in reads these two.
    if (url.pathname === "/user/emails" && signedIn)
      return json(200, [{ email: FAKE_EMAIL, primary: true, verified: true }], apiCors);
    if (url.pathname === "/user" && signedIn)
      return json(200, { login: "octo", name: "Octo Cat" }, apiCors);
    return json(404, { message: "Not Found" }, apiCors);
  }

  const rawCors = { "Access-Control-Allow-Origin": "*" };
  const raw = await listen((req, url) => overridden(state.raw, req, url, rawCors, rawAnswer));

  function rawAnswer(req, url) {
    const cors = rawCors;
    const [owner, name, branch, ...path] = url.pathname.slice(1).split("/").map(decodeURIComponent);
    const repo = state.repos[`${owner}/${name}`];
    const file = repo?.files[path.join("/")];
    if (!repo || repo.private || (repo.branch ?? "main") !== branch || file === undefined)
      return {
        status: 404,
        headers: { ...cors, "Content-Type": "text/plain" },
        body: "404: Not Found",
      };
    return {
      status: 200,
      headers: { ...cors, "Content-Type": "text/plain; charset=utf-8" },
      body: file,
    };
  }

  web = await listen((req, url, body) => {
    if (url.pathname === "/login/oauth/authorize") {
      const back = new URL(url.searchParams.get("redirect_uri"));
      back.searchParams.set("code", "fake-code");
      back.searchParams.set("state", url.searchParams.get("state") ?? "");
      return { status: 302, headers: { Location: back.toString() } };
    }
    if (url.pathname === "/login/oauth/access_token" && req.method === "POST") {
      const code = new URLSearchParams(body).get("code");
      if (code !== "fake-code") return json(200, { error: "bad_verification_code" });
      return json(200, { access_token: state.issuedToken, token_type: "bearer", scope: "repo" });
    }
    return { status: 404, body: "Not Found" };
  });

  return {
    web,
    api,
    raw,
    state,
    /** Installation settings that point the page at these fakes. */
    settings: {
      githubWebBase: web.url,
      githubApiBase: api.url,
      githubRawBase: raw.url,
      githubClientId: "fake-client-id",
      githubClientSecret: "fake-client-secret",
    },
    /** Back to the state the fakes started with, with no request recorded. */
    reset() {
      Object.assign(state, fresh());
      for (const server of [web, api, raw]) server.received.length = 0;
    },
    close: () => Promise.all([web.close(), api.close(), raw.close()]),
  };
}

/** The tree listing; `sizes` can say a size other than the file's (null: none). */
function treeOf(files, sizes = {}) {
  const entries = [];
  const dirs = new Set();
  for (const [path, content] of Object.entries(files)) {
    const parts = path.split("/");
    for (let i = 1; i < parts.length; i++) {
      const dir = parts.slice(0, i).join("/");
      if (!dirs.has(dir)) {
        dirs.add(dir);
        entries.push({ path: dir, mode: "040000", type: "tree", sha: "d".repeat(40) });
      }
    }
    const actual = typeof content === "string" ? Buffer.byteLength(content) : content.length;
    const size = path in sizes ? sizes[path] : actual;
    entries.push({
      path,
      mode: "100644",
      type: "blob",
      sha: "b".repeat(40),
      ...(size !== null && { size }),
    });
  }
  return entries;
}
