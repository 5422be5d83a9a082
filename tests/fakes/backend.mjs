// A stand-in for the hosted account backend (Appwrite) on 127.0.0.1. It
// speaks the REST shape the page's SDK uses and behaves like the real service
// towards a browser page: credentialed CORS for registered origins only,
// session cookies plus the fallback-cookie header, the service's own error
// codes and texts, per-document permissions, the database and collections
// that the README asks a real installation to set up, and its own OAuth2
// sign-in with Google and GitHub on both of the service's roads (the
// provider's consent is played by a page of this server, answering as
// whoever `setProviderIdentity` names):
// - the token road, GET /v1/account/tokens/oauth2/:provider: the service
//   sends the browser to its `success` address with `userId` and a one-time
//   token `secret` added to the query (its own query kept), or to `failure`
//   with `error` (JSON); `createSession` then opens a session whose provider
//   is "oauth2" and which carries no provider token;
// - the session road, GET /v1/account/sessions/oauth2/:provider: the service
//   sets its session cookie in that browser; without a `success` address of
//   the caller's it ends on the console's success page with `key` = the
//   cookie's name and `secret` = the cookie's value (the encoded session).
// Both check `success` and `failure` against the project's web platforms.
import { randomBytes } from "node:crypto";
import { createServer } from "node:http";

export const DATABASE_ID = "varqo_db";

/** The collections as a real installation sets them up (see the README). */
export const COLLECTIONS = {
  historial: {
    userId: { type: "string", size: 36, required: true },
    entryId: { type: "string", size: 255, required: true },
    title: { type: "string", size: 1024, required: false },
    url: { type: "string", size: 8192, required: false },
    timestamp: { type: "integer", required: true },
    methodCount: { type: "integer", required: false },
    data: { type: "string", size: 1_000_000, required: true },
  },
  mock_apis: {
    userId: { type: "string", size: 36, required: true },
    apiId: { type: "string", size: 255, required: true },
    config: { type: "string", size: 1_000_000, required: true },
  },
};

// What the service sends a browser: the headers its SDK may send, and the
// ones a page may read.
const ALLOW_HEADERS = [
  "Origin",
  "Cookie",
  "Set-Cookie",
  "X-Requested-With",
  "Content-Type",
  "Access-Control-Allow-Origin",
  "Access-Control-Request-Headers",
  "Accept",
  "X-Appwrite-Project",
  "X-Appwrite-Key",
  "X-Appwrite-Locale",
  "X-Appwrite-Mode",
  "X-Appwrite-JWT",
  "X-Appwrite-Response-Format",
  "X-Appwrite-Timeout",
  "X-SDK-Version",
  "X-SDK-Name",
  "X-SDK-Language",
  "X-SDK-Platform",
  "X-SDK-GraphQL",
  "X-Appwrite-ID",
  "X-Appwrite-Timestamp",
  "Content-Range",
  "Range",
  "Cache-Control",
  "Expires",
  "Pragma",
  "X-Appwrite-Session",
  "X-Fallback-Cookies",
].join(", ");
const EXPOSE_HEADERS = "X-Appwrite-Session, X-Fallback-Cookies";

class Refusal extends Error {
  constructor(code, type, message) {
    super(message);
    this.code = code;
    this.type = type;
  }
}

const errors = {
  guest: () =>
    new Refusal(
      401,
      "general_unauthorized_scope",
      'User (role: guests) missing scopes (["account"])',
    ),
  invalidCredentials: () =>
    new Refusal(
      401,
      "user_invalid_credentials",
      "Invalid credentials. Please check the email and password.",
    ),
  sessionActive: () =>
    new Refusal(
      401,
      "user_session_already_exists",
      "Creation of a session is prohibited when a session is active.",
    ),
  unauthorized: () =>
    new Refusal(
      401,
      "user_unauthorized",
      "The current user is not authorized to perform the requested action.",
    ),
  argument: (name, why) =>
    new Refusal(400, "general_argument_invalid", `Invalid \`${name}\` param: ${why}`),
  structure: (why) =>
    new Refusal(400, "document_invalid_structure", `Invalid document structure: ${why}`),
  query: (why) => new Refusal(400, "general_query_invalid", `Invalid query: ${why}`),
  documentNotFound: () =>
    new Refusal(404, "document_not_found", "Document with the requested ID could not be found."),
  routeNotFound: () =>
    new Refusal(404, "general_route_not_found", "The requested route was not found."),
};

const newId = () => randomBytes(10).toString("hex");
const now = () => new Date().toISOString();
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const ID = /^[a-zA-Z0-9][a-zA-Z0-9._-]{0,35}$/;

function readBody(req) {
  return new Promise((resolve, reject) => {
    let text = "";
    req.setEncoding("utf8");
    req.on("data", (chunk) => (text += chunk));
    req.on("end", () => {
      if (!text) return resolve({});
      try {
        resolve(JSON.parse(text));
      } catch {
        reject(new Refusal(400, "general_argument_invalid", "Invalid JSON body"));
      }
    });
    req.on("error", reject);
  });
}

function cookiesOf(req) {
  const jar = {};
  for (const part of (req.headers.cookie ?? "").split(";")) {
    const eq = part.indexOf("=");
    if (eq > 0) jar[part.slice(0, eq).trim()] = decodeURIComponent(part.slice(eq + 1).trim());
  }
  return jar;
}

/** `read("user:x")` -> { action: "read", role: "user:x" }; null when malformed. */
function parsePermission(text) {
  const match = /^(read|write|create|update|delete)\("([^"]+)"\)$/.exec(String(text));
  return match ? { action: match[1], role: match[2] } : null;
}

const OAUTH_PROVIDERS = ["google", "github"];

// The console's own hostnames, which every project may use as return
// addresses besides its web platforms' hostnames.
const CONSOLE_HOSTNAMES = ["localhost"];

/** What the service puts in its session cookie: the user id and the session secret, encoded. */
const encodeSession = (userId, secret) =>
  Buffer.from(JSON.stringify({ id: userId, secret })).toString("base64");

function decodeSession(value) {
  try {
    const { id, secret } = JSON.parse(Buffer.from(String(value), "base64").toString("utf8"));
    return typeof id === "string" && typeof secret === "string" ? { id, secret } : null;
  } catch {
    return null;
  }
}

/**
 * Starts the fake. `origins`: the web platforms registered for the project.
 * `routes`: other paths this server also answers (path -> body, {body, type}
 * or handler), for services that tests put on the same host.
 * `latencyMs`: a delay before each answer under /v1, so that calls overlap.
 * `consoleBase`: the service's console, where its OAuth2 session road ends
 * when the caller gives no success address of its own.
 */
export async function startFakeBackend({
  project = "0123456789abcdef0123",
  origins = ["varqo://app"],
  routes = {},
  latencyMs = 0,
  consoleBase = "https://localhost",
} = {}) {
  const cookieName = `a_session_${project}`;
  const users = new Map(); // id -> { $id, email, password, name, ... }
  const sessions = new Map(); // secret -> { $id, userId }
  const tokens = new Map(); // secret -> { userId, provider, providerAccessToken }
  const identities = new Map(); // "provider:uid" -> userId
  // Who the provider's consent page signs in as, per provider; null: the
  // page waits for ever (a person who never finishes).
  const providerIdentity = {};
  const documents = Object.fromEntries(Object.keys(COLLECTIONS).map((c) => [c, []]));
  let sequence = 0;
  const hits = []; // every request target, query included
  const answered = []; // "METHOD /path STATUS" of every answer under /v1

  const publicUser = (u) => {
    const { password: _password, ...rest } = u;
    return rest;
  };

  /** `password` null: an account made by a provider sign-in, which no password opens. */
  function addUser({ email, password, name = "", id = newId() }) {
    const user = {
      $id: id,
      $createdAt: now(),
      $updatedAt: now(),
      name,
      registration: now(),
      status: true,
      labels: [],
      passwordUpdate: now(),
      email: email.toLowerCase(),
      phone: "",
      emailVerification: false,
      phoneVerification: false,
      mfa: false,
      prefs: {},
      targets: [],
      accessedAt: now(),
      password,
    };
    users.set(user.$id, user);
    return publicUser(user);
  }

  /** Opens a session and sets its cookie on `res`; answers its record and its cookie's value. */
  function openSession(res, userId, provider, providerAccessToken = "") {
    const secret = randomBytes(24).toString("hex");
    const session = { $id: newId(), userId, provider, providerAccessToken };
    sessions.set(secret, session);
    const encoded = encodeSession(userId, secret);
    const expires = new Date(Date.now() + 365 * 24 * 3600 * 1000).toUTCString();
    // Over plain http the service leaves out Secure, as it does for its own
    // http endpoints.
    res.setHeader("Set-Cookie", [
      `${cookieName}=${encoded}; Expires=${expires}; Path=/; HttpOnly; SameSite=None`,
      `${cookieName}_legacy=${encoded}; Expires=${expires}; Path=/; HttpOnly`,
    ]);
    res.setHeader("X-Fallback-Cookies", JSON.stringify({ [cookieName]: encoded }));
    const record = {
      $id: session.$id,
      $createdAt: now(),
      $updatedAt: now(),
      userId,
      expire: new Date(Date.now() + 365 * 24 * 3600 * 1000).toISOString(),
      provider,
      providerUid: users.get(userId)?.email ?? "",
      providerAccessToken,
      current: true,
      secret: "",
    };
    return { record, encoded };
  }

  const sessionRecord = (session, current) => ({
    $id: session.$id,
    $createdAt: now(),
    $updatedAt: now(),
    userId: session.userId,
    expire: new Date(Date.now() + 365 * 24 * 3600 * 1000).toISOString(),
    provider: session.provider,
    providerUid: users.get(session.userId)?.email ?? "",
    providerAccessToken: session.providerAccessToken ?? "",
    current,
    secret: "",
  });

  /**
   * The account of a provider identity: the one linked to it, or the one
   * with its e-mail (the service links them), or a new one with no password.
   */
  function providerAccount(provider, identity) {
    const uid = `${provider}:${identity.email.toLowerCase()}`;
    let userId = identities.get(uid);
    if (!userId || !users.has(userId))
      userId =
        [...users.values()].find((u) => u.email === identity.email.toLowerCase())?.$id ??
        addUser({ email: identity.email, password: null, name: identity.name ?? "" }).$id;
    identities.set(uid, userId);
    return userId;
  }

  /** The session the request carries: its cookie, else the fallback header. */
  function sessionOf(req) {
    let encoded = cookiesOf(req)[cookieName] ?? cookiesOf(req)[`${cookieName}_legacy`];
    if (!encoded && req.headers["x-fallback-cookies"]) {
      try {
        encoded = JSON.parse(req.headers["x-fallback-cookies"])?.[cookieName];
      } catch {
        encoded = undefined;
      }
    }
    const decoded = encoded ? decodeSession(encoded) : null;
    const session = decoded ? sessions.get(decoded.secret) : undefined;
    if (!session || session.userId !== decoded.id || !users.has(session.userId)) return null;
    return { secret: decoded.secret, ...session };
  }

  function rolesOf(session) {
    return session ? ["any", "users", `user:${session.userId}`] : ["any", "guests"];
  }

  function allowed(doc, action, roles) {
    return doc.$permissions.some((text) => {
      const p = parsePermission(text);
      if (!p || !roles.includes(p.role)) return false;
      return p.action === action || (p.action === "write" && action !== "read");
    });
  }

  function checkData(collection, data, { partial }) {
    if (data === null || typeof data !== "object" || Array.isArray(data))
      throw errors.structure("Value must be a valid object");
    const schema = COLLECTIONS[collection];
    for (const [key, value] of Object.entries(data)) {
      const attribute = schema[key];
      if (!attribute) throw errors.structure(`Unknown attribute: "${key}"`);
      if (value === null) {
        if (attribute.required) throw errors.structure(`Missing required attribute "${key}"`);
        continue;
      }
      if (
        attribute.type === "string" &&
        (typeof value !== "string" || value.length > attribute.size)
      )
        throw errors.structure(
          `Attribute "${key}" has invalid type. Value must be a valid string and no longer than ${attribute.size} chars`,
        );
      if (attribute.type === "integer" && !Number.isSafeInteger(value))
        throw errors.structure(
          `Attribute "${key}" has invalid type. Value must be a valid integer`,
        );
    }
    if (!partial)
      for (const [key, attribute] of Object.entries(schema))
        if (attribute.required && (data[key] === undefined || data[key] === null))
          throw errors.structure(`Missing required attribute "${key}"`);
  }

  function checkPermissions(list, session) {
    if (!Array.isArray(list)) throw errors.argument("permissions", "Value must be a valid array");
    const roles = rolesOf(session);
    for (const text of list) {
      const p = parsePermission(text);
      if (!p)
        throw errors.argument("permissions", `Permission "${text}" is not a valid permission.`);
      if (!roles.includes(p.role))
        throw new Refusal(
          401,
          "user_unauthorized",
          `Permissions must be one of: (${roles.join(", ")})`,
        );
    }
  }

  function runQueries(collection, list, queries) {
    let result = list;
    let limit = 25;
    let offset = 0;
    const orders = [];
    for (const text of queries) {
      let q;
      try {
        q = JSON.parse(text);
      } catch {
        throw errors.query(`Invalid query: ${text}`);
      }
      const { method, attribute, values = [] } = q ?? {};
      const known = (name) =>
        typeof name === "string" && (name.startsWith("$") || name in COLLECTIONS[collection]);
      if (method === "equal") {
        if (!known(attribute)) throw errors.query(`Attribute not found in schema: ${attribute}`);
        result = result.filter((d) => values.includes(d[attribute]));
      } else if (method === "orderDesc" || method === "orderAsc") {
        if (!known(attribute)) throw errors.query(`Attribute not found in schema: ${attribute}`);
        orders.push([attribute, method === "orderDesc" ? -1 : 1]);
      } else if (method === "limit") {
        limit = values[0];
        if (!Number.isInteger(limit) || limit < 0 || limit > 5000)
          throw errors.query(
            "Invalid limit param: Value must be a valid range between 0 and 5,000",
          );
      } else if (method === "offset") {
        offset = values[0];
      } else {
        throw errors.query(`Query method not valid: ${method}`);
      }
    }
    const ordered = [...result].sort((a, b) => {
      for (const [key, dir] of orders) {
        if (a[key] < b[key]) return -dir;
        if (a[key] > b[key]) return dir;
      }
      return a.$sequence - b.$sequence;
    });
    return { total: result.length, documents: ordered.slice(offset, offset + limit) };
  }

  function documentsOf(db, collection) {
    if (db !== DATABASE_ID) throw new Refusal(404, "database_not_found", "Database not found");
    const list = Object.hasOwn(documents, collection) ? documents[collection] : undefined;
    if (!list)
      throw new Refusal(
        404,
        "collection_not_found",
        "Collection with the requested ID could not be found.",
      );
    return list;
  }

  const wait = () => (latencyMs ? new Promise((r) => setTimeout(r, latencyMs)) : null);

  const hostnames = [
    ...CONSOLE_HOSTNAMES,
    ...origins.flatMap((origin) => {
      try {
        return [new URL(origin).hostname];
      } catch {
        return [];
      }
    }),
  ];

  /** The service's check of a return address: a known hostname, or its callback scheme. */
  function returnAddressError(name, value) {
    let address;
    try {
      address = new URL(value);
    } catch {
      return `Invalid \`${name}\` param: Invalid URI.`;
    }
    const scheme = address.protocol.slice(0, -1);
    if (scheme === `appwrite-callback-${project}`) return null;
    if ((scheme === "http" || scheme === "https") && hostnames.includes(address.hostname))
      return null;
    return `Invalid \`${name}\` param: Invalid URI. Register your new client (${address.hostname}) as a new Web platform on your project console dashboard`;
  }

  /** The service's error page, as its browser routes answer. */
  function errorPage(res, code, type, message) {
    answered.push(`GET error ${code}`);
    res.writeHead(code, { "content-type": "text/html; charset=utf-8" });
    res.end(
      `<!doctype html><title>Error ${code}</title><h1>${code}</h1><p>${type}: ${message}</p>`,
    );
  }

  function redirect(res, location, status = 301) {
    res.writeHead(status, {
      location,
      "cache-control": "no-store, no-cache, must-revalidate, max-age=0",
      pragma: "no-cache",
    });
    res.end();
  }

  const codes = new Map(); // provider code -> { provider, identity }

  /**
   * The OAuth2 sign-in as a browser walks it: the service's address sends it
   * to the provider, whose consent sends it back to the service's callback,
   * which redirects to the service's own last step, which ends at the return
   * address. Answers false for any other address.
   */
  function oauthStep(req, res, path, url) {
    const start = /^\/v1\/account\/(tokens|sessions)\/oauth2\/([^/]+)$/.exec(path);
    if (start) {
      const provider = decodeURIComponent(start[2]);
      if (url.searchParams.get("project") !== project)
        return errorPage(
          res,
          404,
          "project_not_found",
          "Project with the requested ID could not be found.",
        );
      if (!OAUTH_PROVIDERS.includes(provider))
        return errorPage(
          res,
          400,
          "general_argument_invalid",
          `Invalid \`provider\` param: Value must be one of (${OAUTH_PROVIDERS.join(", ")})`,
        );
      const success =
        url.searchParams.get("success") ||
        new URL("/console/auth/oauth2/success", consoleBase).href;
      const failure =
        url.searchParams.get("failure") ||
        new URL("/console/auth/oauth2/failure", consoleBase).href;
      for (const [name, value] of [
        ["success", success],
        ["failure", failure],
      ]) {
        const refusal = returnAddressError(name, value);
        if (refusal) return errorPage(res, 400, "general_argument_invalid", refusal);
      }
      const state = JSON.stringify({ success, failure, token: start[1] === "tokens" });
      return redirect(res, `/oauth-consent/${provider}?state=${encodeURIComponent(state)}`);
    }

    const consent = /^\/oauth-consent\/([^/]+)$/.exec(path);
    if (consent) {
      const provider = decodeURIComponent(consent[1]);
      // Like a real provider, it remembers in its own cookie who signed in
      // through this browser, and signs them in again without asking.
      const remembered = cookiesOf(req)[`provider_login_${provider}`];
      const identity = remembered ? JSON.parse(remembered) : providerIdentity[provider];
      if (!identity) {
        // The person never agrees: the page stays.
        res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
        return res.end(
          `<!doctype html><title>${provider}</title><p>Proveedor de prueba (${provider})</p>`,
        );
      }
      const back = new URL(`/v1/account/sessions/oauth2/callback/${provider}/${project}`, url);
      back.searchParams.set("state", url.searchParams.get("state") ?? "");
      if (identity.error) back.searchParams.set("error", identity.error);
      else {
        const code = randomBytes(8).toString("hex");
        codes.set(code, { provider, identity });
        back.searchParams.set("code", code);
        res.setHeader(
          "Set-Cookie",
          `provider_login_${provider}=${encodeURIComponent(JSON.stringify(identity))}; Path=/; HttpOnly`,
        );
      }
      return redirect(res, back.pathname + back.search, 302);
    }

    const callback = /^\/v1\/account\/sessions\/oauth2\/callback\/([^/]+)\/([^/]+)$/.exec(path);
    if (callback) {
      const query = new URLSearchParams(url.searchParams);
      query.delete("projectId");
      query.set("project", decodeURIComponent(callback[2]));
      return redirect(res, `/v1/account/sessions/oauth2/${callback[1]}/redirect?${query}`);
    }

    const last = /^\/v1\/account\/sessions\/oauth2\/([^/]+)\/redirect$/.exec(path);
    if (!last) return false;
    const provider = decodeURIComponent(last[1]);
    let state;
    try {
      state = JSON.parse(url.searchParams.get("state") ?? "");
    } catch {
      return errorPage(
        res,
        500,
        "general_server_error",
        "Failed to parse login state params as passed from OAuth2 provider",
      );
    }
    const fail = (type, message, code) => {
      const failure = new URL(state.failure);
      failure.searchParams.set("error", JSON.stringify({ message, type, code }));
      redirect(res, failure.href);
    };
    const providerError = url.searchParams.get("error");
    if (providerError)
      return fail(
        "user_oauth2_provider_error",
        `The ${provider} OAuth2 provider returned an error: ${providerError}`,
        412,
      );
    const granted = codes.get(url.searchParams.get("code") ?? "");
    codes.delete(url.searchParams.get("code") ?? "");
    if (!granted || granted.provider !== provider)
      return fail("user_oauth2_provider_error", "Missing OAuth2 code.", 412);
    const userId = providerAccount(provider, granted.identity);
    const success = new URL(state.success);
    if (state.token) {
      const secret = randomBytes(32).toString("hex");
      tokens.set(secret, { userId, provider: "oauth2", providerAccessToken: "" });
      success.searchParams.set("secret", secret);
      success.searchParams.set("userId", userId);
    } else {
      const { encoded } = openSession(res, userId, provider, granted.identity.accessToken ?? "");
      if (success.pathname === "/console/auth/oauth2/success") {
        // Kept by the service for old clients: the cookie itself, by name and value.
        success.searchParams.set("project", project);
        success.searchParams.set("domain", "");
        success.searchParams.set("key", cookieName);
        success.searchParams.set("secret", encoded);
      }
    }
    return redirect(res, success.href);
  }

  async function answer(req, res, path, url) {
    await wait();
    const method = req.method;
    const session = sessionOf(req);
    if (req.headers["x-appwrite-project"] !== project)
      throw new Refusal(
        404,
        "project_not_found",
        "Project with the requested ID could not be found.",
      );

    if (path === "/v1/account" && method === "GET") {
      if (!session) throw errors.guest();
      return [200, publicUser(users.get(session.userId))];
    }
    if (path === "/v1/account" && method === "POST") {
      const { userId, email, password, name } = await readBody(req);
      const id = userId === "unique()" ? newId() : userId;
      if (typeof id !== "string" || !ID.test(id))
        throw errors.argument(
          "userId",
          "Parameter must contain at most 36 chars. Valid chars are a-z, A-Z, 0-9, period, hyphen, and underscore. Can't start with a special char",
        );
      if (typeof email !== "string" || !EMAIL.test(email))
        throw errors.argument("email", "Value must be a valid email address");
      if (typeof password !== "string" || password.length < 8 || password.length > 256)
        throw errors.argument("password", "Password must be between 8 and 256 characters long.");
      const lower = email.toLowerCase();
      if (users.has(id) || [...users.values()].some((u) => u.email === lower))
        throw new Refusal(
          409,
          "user_already_exists",
          "A user with the same id, email, or phone already exists in this project.",
        );
      return [
        201,
        addUser({ id, email: lower, password, name: typeof name === "string" ? name : "" }),
      ];
    }
    if (path === "/v1/account/sessions/email" && method === "POST") {
      const { email, password } = await readBody(req);
      if (session) throw errors.sessionActive();
      const lower = String(email ?? "").toLowerCase();
      // An unknown address and a wrong password get the same answer, so that
      // nobody learns which addresses have accounts.
      const user = [...users.values()].find((u) => u.email === lower);
      if (!user || user.password === null || user.password !== password)
        throw errors.invalidCredentials();
      return [201, openSession(res, user.$id, "email").record];
    }
    if (path === "/v1/account/sessions/token" && method === "POST") {
      const { userId, secret } = await readBody(req);
      if (session) throw errors.sessionActive();
      const token = tokens.get(secret);
      if (token?.userId !== userId)
        throw new Refusal(401, "user_invalid_token", "Invalid token passed in the request.");
      tokens.delete(secret);
      return [201, openSession(res, userId, token.provider, token.providerAccessToken).record];
    }
    const sessionPath = /^\/v1\/account\/sessions\/([^/]+)$/.exec(path);
    if (sessionPath && method === "GET") {
      if (!session) throw errors.guest();
      const id = decodeURIComponent(sessionPath[1]);
      const found =
        id === "current"
          ? session
          : [...sessions.values()].find((s) => s.$id === id && s.userId === session.userId);
      if (!found)
        throw new Refusal(
          404,
          "user_session_not_found",
          "The current user session could not be found.",
        );
      return [200, sessionRecord(found, found.$id === session.$id)];
    }
    if (sessionPath && method === "DELETE") {
      if (!session) throw errors.guest();
      const id = decodeURIComponent(sessionPath[1]);
      const target =
        id === "current"
          ? session.secret
          : [...sessions].find(([, s]) => s.$id === id && s.userId === session.userId)?.[0];
      if (!target)
        throw new Refusal(
          404,
          "user_session_not_found",
          "The current user session could not be found.",
        );
      sessions.delete(target);
      if (target === session.secret) {
        res.setHeader("Set-Cookie", [
          `${cookieName}=; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Path=/; HttpOnly; SameSite=None`,
          `${cookieName}_legacy=; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Path=/; HttpOnly`,
        ]);
        res.setHeader("X-Fallback-Cookies", "[]");
      }
      return [204, null];
    }

    const docs = /^\/v1\/databases\/([^/]+)\/collections\/([^/]+)\/documents(?:\/([^/]+))?$/.exec(
      path,
    );
    if (docs) {
      const [, db, collection, docId] = docs.map((p) => p && decodeURIComponent(p));
      const list = documentsOf(db, collection);
      const roles = rolesOf(session);
      if (!docId && method === "GET") {
        const queries = [...url.searchParams].filter(([k]) => /^queries\[\d+\]$/.test(k));
        const readable = list.filter((d) => allowed(d, "read", roles));
        return [
          200,
          runQueries(
            collection,
            readable,
            queries.map(([, v]) => v),
          ),
        ];
      }
      if (!docId && method === "POST") {
        // Users may create documents in these collections; guests may not.
        if (!session) throw errors.unauthorized();
        const body = await readBody(req);
        const id = body.documentId === "unique()" ? newId() : body.documentId;
        if (typeof id !== "string" || !ID.test(id))
          throw errors.argument("documentId", "Parameter must contain at most 36 chars.");
        if (list.some((d) => d.$id === id))
          throw new Refusal(
            409,
            "document_already_exists",
            "Document with the requested ID already exists. Try again with a different ID or use ID.unique() to generate a unique ID.",
          );
        checkData(collection, body.data, { partial: false });
        const permissions = body.permissions ?? [
          `read("user:${session.userId}")`,
          `update("user:${session.userId}")`,
          `delete("user:${session.userId}")`,
        ];
        checkPermissions(permissions, session);
        const doc = {
          $id: id,
          $sequence: ++sequence,
          $collectionId: collection,
          $databaseId: db,
          $createdAt: now(),
          $updatedAt: now(),
          $permissions: permissions,
          ...body.data,
        };
        list.push(doc);
        return [201, doc];
      }
      const doc = docId && list.find((d) => d.$id === docId);
      if (docId && (!doc || !allowed(doc, "read", roles))) throw errors.documentNotFound();
      if (doc && method === "PATCH") {
        if (!allowed(doc, "update", roles)) throw errors.unauthorized();
        const body = await readBody(req);
        checkData(collection, body.data ?? {}, { partial: true });
        if (body.permissions !== undefined) {
          checkPermissions(body.permissions, session);
          doc.$permissions = body.permissions;
        }
        Object.assign(doc, body.data ?? {}, { $updatedAt: now() });
        return [200, doc];
      }
      if (doc && method === "DELETE") {
        if (!allowed(doc, "delete", roles)) throw errors.unauthorized();
        list.splice(list.indexOf(doc), 1);
        return [204, null];
      }
    }
    throw errors.routeNotFound();
  }

  // While down, every connection is cut before an answer: to the page the
  // service is unreachable, as with no network.
  let down = false;
  // While silent, its API takes requests and answers none: a service that
  // hangs (other services the tests put on this host go on answering).
  let silent = false;
  const server = createServer(async (req, res) => {
    if (down) return req.socket.destroy();
    const url = new URL(req.url, "http://127.0.0.1");
    const path = url.pathname;
    if (silent && path.startsWith("/v1/")) return;
    hits.push(req.url);

    if (req.method === "GET" && oauthStep(req, res, path, url) !== false) return;
    if (!path.startsWith("/v1/")) {
      const route = routes[path];
      if (typeof route === "function") return route(req, res);
      if (route === undefined) {
        res.writeHead(404, { "content-type": "text/plain" });
        return res.end("not found");
      }
      res.writeHead(200, { "content-type": route.type ?? "text/plain" });
      return res.end(route.body ?? route);
    }

    // Server-side callers send no Origin; a browser page always does, and
    // only registered platforms may call with credentials.
    const origin = req.headers.origin;
    if (origin !== undefined) {
      if (!origins.includes(origin)) {
        answered.push(`${req.method} ${path} 403`);
        res.writeHead(403, { "content-type": "application/json" });
        return res.end(
          JSON.stringify({
            message: `Invalid Origin. Register your new client (${origin}) as a new Web platform on your project console dashboard`,
            code: 403,
            type: "general_unknown_origin",
          }),
        );
      }
      res.setHeader("Access-Control-Allow-Origin", origin);
      res.setHeader("Access-Control-Allow-Credentials", "true");
      res.setHeader("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE");
      res.setHeader("Access-Control-Allow-Headers", ALLOW_HEADERS);
      res.setHeader("Access-Control-Expose-Headers", EXPOSE_HEADERS);
      res.setHeader("Vary", "Origin");
    }
    if (req.method === "OPTIONS") {
      answered.push(`OPTIONS ${path} 204`);
      res.writeHead(204);
      return res.end();
    }

    const send = (status) => answered.push(`${req.method} ${path} ${status}`);
    try {
      const [status, body] = await answer(req, res, path, url);
      send(status);
      if (body === null) {
        res.writeHead(status);
        return res.end();
      }
      res.writeHead(status, { "content-type": "application/json" });
      res.end(JSON.stringify(body));
    } catch (error) {
      send(error instanceof Refusal ? error.code : 500);
      if (!(error instanceof Refusal)) {
        res.writeHead(500, { "content-type": "application/json" });
        return res.end(
          JSON.stringify({ message: String(error), code: 500, type: "general_unknown" }),
        );
      }
      res.writeHead(error.code, { "content-type": "application/json" });
      res.end(JSON.stringify({ message: error.message, code: error.code, type: error.type }));
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  const base = `http://127.0.0.1:${port}`;

  return {
    port,
    url: base,
    endpoint: `${base}/v1`,
    project,
    hits,
    answered,
    /** Creates an account as the console would; answers its public record. */
    addUser,
    users: () => [...users.values()].map(publicUser),
    userByEmail: (email) =>
      [...users.values()].map(publicUser).find((u) => u.email === email.toLowerCase()),
    /** How many sessions are open, per user id. */
    sessionCount: (userId) => [...sessions.values()].filter((s) => s.userId === userId).length,
    /** A one-time secret from which `createSession` opens a session for the user. */
    issueToken(userId, { provider = "oauth2", providerAccessToken = "" } = {}) {
      const secret = randomBytes(16).toString("hex");
      tokens.set(secret, { userId, provider, providerAccessToken });
      return secret;
    },
    /**
     * Whom the provider's consent page signs in as ({ email, name,
     * accessToken }), or null for a page that never goes on.
     */
    setProviderIdentity(provider, identity) {
      providerIdentity[provider] = identity;
    },
    /**
     * Stores a document as its owner would have written it; `permissions`
     * replaces the owner's four (a document another user planted, say).
     */
    addDocument(collection, data, ownerId, permissions) {
      const doc = {
        $id: newId(),
        $sequence: ++sequence,
        $collectionId: collection,
        $databaseId: DATABASE_ID,
        $createdAt: now(),
        $updatedAt: now(),
        $permissions:
          permissions ??
          ["read", "write", "update", "delete"].map((a) => `${a}("user:${ownerId}")`),
        ...data,
      };
      documents[collection].push(doc);
      return doc;
    },
    /** Cuts every request (true) until set back (false), as an unreachable service. */
    setDown(value) {
      down = value;
      if (value) server.closeAllConnections();
    },
    /** Takes every request (true) and answers none until set back (false). */
    setSilent(value) {
      silent = value;
    },
    /** Ends every session of the user, as an expiry or a sign-out elsewhere would. */
    endSessions(userId) {
      for (const [secret, session] of sessions)
        if (session.userId === userId) sessions.delete(secret);
    },
    /** The stored documents of a collection: the user's, or everyone's. */
    documents: (collection, userId) =>
      documents[collection].filter((d) => userId === undefined || d.userId === userId),
    // Open connections must not hold the close up.
    close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      }),
  };
}
