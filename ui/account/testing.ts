// Test helpers of the account area: the fake backend on loopback with the
// installation settings pointing at it, and a fake native bridge.
import { startFakeBackend, type FakeBackend } from "../../tests/fakes/backend.mjs";

/**
 * Starts the fake backend and points the installation settings at it. Call
 * it from `vi.hoisted`, before the page's modules create their client.
 */
export async function startAccountBackend(
  options: Parameters<typeof startFakeBackend>[0] = {},
  settings: Record<string, string> = {},
): Promise<FakeBackend> {
  const fake = await startFakeBackend(options);
  // Tests have no cookie jar, so the SDK keeps its own copy of the session
  // and says so at every sign-in; that notice is expected here.
  const warn = console.warn;
  console.warn = (...args: unknown[]) => {
    if (!String(args[0]).startsWith("Appwrite is using localStorage")) warn(...args);
  };
  window.__VARQO_SETTINGS__ = {
    backendEndpoint: fake.endpoint,
    backendProject: fake.project,
    githubClientId: "gh-client",
    githubClientSecret: "gh-secret",
    googleClientId: "google-client",
    googleClientSecret: "google-secret",
    ...settings,
  };
  return fake;
}

type Handler = (args: Record<string, unknown>) => unknown;

/**
 * The native bridge: the credential store in memory, and the given commands.
 * A handler's rejection (a `CommandError` record, say) reaches the page as is.
 */
export function installNativeBridge(commands: Record<string, Handler> = {}) {
  const credentials = new Map<string, string>();
  const calls: { name: string; args: Record<string, unknown> }[] = [];
  const invoke = async (name: string, args: Record<string, unknown>) => {
    calls.push({ name, args });
    switch (name) {
      case "plugin:credentials|read":
        return credentials.get(args.name as string) ?? null;
      case "plugin:credentials|write":
        credentials.set(args.name as string, args.value as string);
        return null;
      case "plugin:credentials|delete":
        credentials.delete(args.name as string);
        return null;
    }
    const handler = commands[name];
    if (!handler) throw "Command " + name + " not found";
    return handler(args);
  };
  window.__VARQO_IPC__ = { invoke };
  return { credentials, calls };
}

/** A promise settled from outside. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/**
 * What the login window does with the backend's OAuth2 token address:
 * follows its redirects until the backend sends it to one of the return
 * addresses named in it, and answers what the native command answers there
 * (the pair, or the backend's error as a `CommandError`). A page that never
 * goes on leaves the answer pending, as a person who never finishes would.
 */
export async function walkLoginWindow(url: string): Promise<{ userId: string; secret: string }> {
  const start = new URL(url);
  const returns = ["success", "failure"].map((key) => new URL(start.searchParams.get(key) ?? ""));
  const returning = (at: URL) =>
    returns.some(
      (r) =>
        r.origin === at.origin &&
        r.pathname === at.pathname &&
        [...r.searchParams].every(([k, v]) => at.searchParams.get(k) === v),
    );
  let at = start;
  for (let hop = 0; hop < 10; hop++) {
    const answer = await fetch(at, { redirect: "manual" });
    const location = answer.headers.get("location");
    if (answer.status < 300 || answer.status >= 400 || !location) return new Promise(() => {});
    at = new URL(location, at);
    if (!returning(at)) continue;
    const error = at.searchParams.get("error");
    if (error)
      throw {
        kind: "server",
        message: "El inicio de sesión no se completó: " + JSON.parse(error).message,
      };
    return {
      userId: at.searchParams.get("userId") ?? "",
      secret: at.searchParams.get("secret") ?? "",
    };
  }
  throw new Error("too many redirects");
}
