import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";

// A stand-in for the account backend on loopback: answers the current-account
// call with whatever the test sets.
// `null`: the connection is taken and never answered.
let answer: { status: number; body: unknown } | null = { status: 200, body: {} };
const seen: IncomingMessage[] = [];
let server: Server;
let base: string;

beforeAll(async () => {
  server = createServer((req, res) => {
    seen.push(req);
    if (!answer) return;
    res.writeHead(answer.status, { "content-type": "application/json" });
    res.end(JSON.stringify(answer.body));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/v1`;
});
afterAll(
  () =>
    new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
);

/** Loads the session module afresh under the given installation settings. */
async function loadWith(settings: { backendEndpoint?: string; backendProject?: string }) {
  vi.resetModules();
  window.__VARQO_SETTINGS__ = settings;
  return (await import("./session")).getCurrentUser;
}

describe("getCurrentUser", () => {
  beforeEach(() => {
    seen.length = 0;
  });
  afterEach(() => {
    delete window.__VARQO_SETTINGS__;
    vi.restoreAllMocks();
  });

  it("answers the backend's current account", async () => {
    const account = { $id: "u1", name: "Ana", email: "ana@example.com" };
    answer = { status: 200, body: account };
    const getCurrentUser = await loadWith({ backendEndpoint: base, backendProject: "proj-1" });

    await expect(getCurrentUser()).resolves.toMatchObject(account);
    expect(seen).toHaveLength(1);
    expect(seen[0].url).toBe("/v1/account");
    expect(seen[0].headers["x-appwrite-project"]).toBe("proj-1");
  });

  it.each([
    [
      401,
      {
        message: "User (role: guests) missing scope (account)",
        code: 401,
        type: "general_unauthorized_scope",
      },
    ],
    [500, { message: "Server Error", code: 500 }],
  ])("answers null when the backend refuses with %i", async (status, body) => {
    answer = { status, body };
    const getCurrentUser = await loadWith({ backendEndpoint: base, backendProject: "p" });
    await expect(getCurrentUser()).resolves.toBeNull();
    expect(seen).toHaveLength(1);
  });

  it("answers null when the backend cannot be reached", async () => {
    const closed = createServer();
    await new Promise<void>((resolve) => closed.listen(0, "127.0.0.1", resolve));
    const port = (closed.address() as AddressInfo).port;
    await new Promise((resolve) => closed.close(resolve));

    const getCurrentUser = await loadWith({
      backendEndpoint: `http://127.0.0.1:${port}/v1`,
      backendProject: "p",
    });
    await expect(getCurrentUser()).resolves.toBeNull();
  });

  it.each([
    ["unset", {}],
    ["empty", { backendEndpoint: "", backendProject: "p" }],
    ["not an http address", { backendEndpoint: "ftp://127.0.0.1/v1", backendProject: "p" }],
  ])("answers null without sending anything when the endpoint is %s", async (_, settings) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    const getCurrentUser = await loadWith(settings);

    await expect(getCurrentUser()).resolves.toBeNull();
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});

describe("checkAccount", () => {
  const guest = { message: "missing scope", code: 401, type: "general_unauthorized_scope" };
  const account = { $id: "u1", name: "Ana", email: "ana@example.com" };

  it.each`
    case                              | given                                   | kind
    ${"the account"}                  | ${{ status: 200, body: account }}       | ${"user"}
    ${"no session (401)"}             | ${{ status: 401, body: guest }}         | ${"none"}
    ${"a failing backend (500)"}      | ${{ status: 500, body: { code: 500 } }} | ${"unreachable"}
    ${"a backend that never answers"} | ${null}                                 | ${"unreachable"}
  `("tells $case apart", async ({ given, kind }) => {
    answer = given;
    vi.resetModules();
    window.__VARQO_SETTINGS__ = { backendEndpoint: base, backendProject: "p" };
    const { checkAccount } = await import("./session");
    const check = await checkAccount(300);
    expect(check.kind).toBe(kind);
    if (kind === "user") expect(check).toMatchObject({ user: account });
  });

  it("answers 'unreachable' when nothing listens", async () => {
    const closed = createServer();
    await new Promise<void>((resolve) => closed.listen(0, "127.0.0.1", resolve));
    const port = (closed.address() as AddressInfo).port;
    await new Promise((resolve) => closed.close(resolve));
    vi.resetModules();
    window.__VARQO_SETTINGS__ = {
      backendEndpoint: `http://127.0.0.1:${port}/v1`,
      backendProject: "p",
    };
    const { checkAccount } = await import("./session");
    expect(await checkAccount()).toEqual({ kind: "unreachable" });
  });
});
