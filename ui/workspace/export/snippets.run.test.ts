// @vitest-environment node
// The exported text run by the real tools against a loopback server that logs
// what it receives: each snippet must send the canvas's requests and nothing
// it quotes may run.
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { FlowEdge, FlowNode } from "../records";
import { buildExportText, type LanguageKey } from "./buildExportText";

type Logged = {
  method: string;
  path: string;
  query: [string, string][];
  headers: Record<string, string>;
  body: string;
};

let server: Server;
let port = 0;
let log: Logged[] = [];
let work: string;
let sentinel: string;

beforeAll(async () => {
  server = createServer((req, res) => {
    let body = "";
    req.setEncoding("utf8");
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      const url = new URL(req.url ?? "/", "http://x");
      log.push({
        method: req.method ?? "",
        path: url.pathname,
        query: [...url.searchParams],
        headers: req.headers as Record<string, string>,
        body,
      });
      res.writeHead(200, { "content-type": "application/json" });
      res.end('{"ok":true}');
    });
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  port = (server.address() as AddressInfo).port;
  work = mkdtempSync(join(tmpdir(), "varqo-export-"));
  sentinel = join(work, "ran");
});
afterAll(async () => {
  await new Promise((done) => server.close(done));
  rmSync(work, { recursive: true, force: true });
});
beforeEach(() => {
  log = [];
});

// Everything a shell, Python, JavaScript or Rust could read as code or an escape.
const tricky = () =>
  `q"uo'te $HOME $(touch ${sentinel}) \`touch ${sentinel}\` ;touch ${sentinel}; back\\slash \\n {}`;
const trickyLines = () => tricky() + "\nsecond line\n";

function canvas(): { nodes: FlowNode[]; edges: FlowEdge[] } {
  const at = { x: 0, y: 0 };
  const nodes: FlowNode[] = [
    {
      id: "u",
      type: "url",
      position: at,
      data: {
        title: "Users",
        url: `http://127.0.0.1:${port}/users`,
        params: [
          { key: "q", value: trickyLines() },
          { key: "n", value: "1" },
        ],
        headers: [{ key: "X-Note", value: tricky() }],
      },
    },
    { id: "get", type: "method", position: at, data: { method: "GET" } },
    {
      id: "post",
      type: "method",
      position: at,
      data: {
        method: "POST",
        body: JSON.stringify(postBody()),
        bodyType: "json",
        auth: "Bearer",
        authValue: "tok$(touch " + sentinel + ")`id`",
      },
    },
    {
      id: "update",
      type: "method",
      position: at,
      data: {
        method: "UPDATE",
        body: JSON.stringify([
          { key: "a", value: trickyLines() },
          { key: "b", value: "2" },
        ]),
        bodyType: "form",
      },
    },
    {
      id: "patch",
      type: "method",
      position: at,
      data: { method: "PATCH", body: "@/etc/hostname", bodyType: "text" },
    },
  ];
  const edges = ["get", "post", "update", "patch"].map((target) => ({
    id: target,
    source: "u",
    target,
  }));
  return { nodes, edges };
}

const postBody = () => ({
  name: trickyLines(),
  file: "@/etc/hostname",
  query: "=x",
  escaped: "a\\=b",
  n: 5,
  ok: true,
  tags: ["a", 1],
  none: null,
});

/** What the server must log for each request, in order. */
function expected(language: LanguageKey) {
  const common = {
    path: "/users",
    query: [
      ["q", trickyLines()],
      ["n", "1"],
    ],
    note: tricky(),
  };
  return [
    { ...common, method: "GET", body: "" },
    {
      ...common,
      method: "POST",
      json: postBody(),
      authorization: "Bearer tok$(touch " + sentinel + ")`id`",
    },
    {
      ...common,
      method: "PUT",
      body: new URLSearchParams([
        ["a", trickyLines()],
        ["b", "2"],
      ]).toString(),
    },
    // JavaScript sends a text body as a JSON string.
    {
      ...common,
      method: "PATCH",
      body: language === "javascript" ? '"@/etc/hostname"' : "@/etc/hostname",
    },
  ];
}

function checkLog(language: LanguageKey) {
  const want = expected(language);
  expect(log).toHaveLength(want.length);
  want.forEach((w, i) => {
    const got = log[i];
    expect({
      method: got.method,
      path: got.path,
      query: got.query,
      note: got.headers["x-note"],
    }).toEqual({
      method: w.method,
      path: w.path,
      query: w.query,
      note: w.note,
    });
    if ("json" in w) {
      expect(JSON.parse(got.body)).toEqual(w.json);
      expect(got.headers.authorization).toBe(w.authorization);
    } else {
      expect(got.body).toBe(w.body);
    }
  });
  expect(existsSync(sentinel)).toBe(false);
}

function run(
  command: string,
  args: string[],
  options: { env?: NodeJS.ProcessEnv; cwd?: string; timeout?: number } = {},
) {
  const { env = process.env, cwd = work, timeout = 60_000 } = options;
  return new Promise<string>((done, fail) =>
    execFile(command, args, { cwd, env, timeout, maxBuffer: 1 << 24 }, (error, stdout, stderr) =>
      error ? fail(new Error(`${command} failed: ${error.message}\n${stderr}`)) : done(stdout),
    ),
  );
}

function exported(language: LanguageKey, file: string, prefix = ""): string {
  const { nodes, edges } = canvas();
  const path = join(work, file);
  writeFileSync(path, prefix + buildExportText(nodes, edges, language, false) + "\n");
  return path;
}

describe("exported snippets run against a loopback server", () => {
  it("cURL", async () => {
    await run("sh", [exported("curl", "request.sh")]);
    checkLog("curl");
  });

  it("HTTPie", async () => {
    // HTTPie takes a body from any standard input that is not a terminal.
    await run("sh", [
      exported("httpie", "request.sh", 'http() { command http --ignore-stdin "$@"; }\n'),
    ]);
    checkLog("httpie");
  });

  it("Python", async () => {
    // Debian's interpreter, with Debian's requests package.
    await run("/usr/bin/python3", [exported("python", "request.py")]);
    checkLog("python");
  });

  it("JavaScript", async () => {
    await run(process.execPath, [exported("javascript", "request.js")]);
    checkLog("javascript");
  });

  it("Rust, built offline against Debian's packaged crates", { timeout: 900_000 }, async () => {
    // Each request on its own is a whole program; a JSON body too large for
    // the JSON macro takes the other road.
    const project = resolve(__dirname, "../../../build/export-snippets-rust");
    mkdirSync(join(project, "src/bin"), { recursive: true });
    mkdirSync(join(project, ".cargo"), { recursive: true });
    writeFileSync(
      join(project, "Cargo.toml"),
      [
        "[package]",
        'name = "snippets"',
        'version = "0.1.0"',
        'edition = "2021"',
        "[dependencies]",
        'reqwest = { version = "0.11", features = ["json"] }',
        'serde_json = "1"',
        'tokio = { version = "1", features = ["full"] }',
        "",
      ].join("\n"),
    );
    writeFileSync(
      join(project, ".cargo/config.toml"),
      [
        "[source.crates-io]",
        'replace-with = "debian"',
        "[source.debian]",
        'directory = "/usr/share/cargo/registry"',
        "[net]",
        "offline = true",
        "",
      ].join("\n"),
    );
    const { nodes, edges } = canvas();
    const big = Object.fromEntries(Array.from({ length: 40 }, (_, i) => ["k" + i, tricky() + i]));
    const bigNode: FlowNode = {
      id: "big",
      type: "method",
      position: { x: 0, y: 0 },
      data: { method: "POST", body: JSON.stringify(big) },
    };
    const all = [...nodes, bigNode];
    const targets = [...edges.map((e) => e.target), "big"];
    targets.forEach((target, i) => {
      const single = buildExportText(all, [{ id: "e", source: "u", target }], "rust", false);
      writeFileSync(join(project, `src/bin/r${i}.rs`), single + "\n");
    });
    const env = {
      ...process.env,
      PATH: "/usr/bin:/bin",
      CARGO_HOME: join(project, "cargo-home"),
      RUSTC: "/usr/bin/rustc",
      CARGO_TARGET_DIR: join(project, "target"),
    };
    // Cargo reads its configuration from the directory it runs in.
    await run("/usr/bin/cargo", ["build", "--offline", "--quiet"], {
      env,
      cwd: project,
      timeout: 900_000,
    });
    for (let i = 0; i < targets.length; i++) await run(join(project, "target/debug", `r${i}`), []);
    const bigLogged = log.pop()!;
    expect(JSON.parse(bigLogged.body)).toEqual(big);
    expect(bigLogged.headers["content-type"]).toBe("application/json");
    checkLog("rust");
  });
});
