// The page's readers of outside text on hostile input, and the example
// bodies an OpenAPI import writes.
//
// 1. Linear readers: each reader (YAML and JSON OpenAPI import, the GitHub
//    analysis of an OpenAPI document, Postman, cURL, flow files, the route
//    scan) on one megabyte of each hostile shape, against the same reader on
//    one megabyte of ordinary text of its kind, measured in the same run. A
//    reader that is linear stays within a small multiple of its baseline.
//    The peak resident memory of each process is given beside its time,
//    against the ordinary text's.
// 2. Example expansion: importOpenApi on small documents whose examples
//    expand without measure (one 1 MB example shared by 5,000 operations
//    through $ref; schemas whose long property names fan out five levels
//    deep; YAML aliases ten levels deep; an example of aliases that two
//    megabytes of compact JSON write but 250 MB indented; a 2 MB JSON example
//    nested 900 deep), with the peak resident memory of the process and the
//    bytes of response bodies it ends up holding.
//
// The readers are bundled by Vite as the page bundles them, from the source
// tree at ROOT (this checkout by default; point it at an older checkout to
// compare). Every case runs in a fresh node process, limited to LIMIT_S
// seconds (60 by default) and a 3 GB heap; times are the best of RUNS runs
// (3 by default) after one warm-up. PART=readers or PART=expansion runs one
// part alone.
//
//   node bench/hostile-readers.mjs
//   ROOT=/path/to/older/checkout node bench/hostile-readers.mjs
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { bundlePage } from "./bundle.mjs";

const MB = 1 << 20;
const runs = Number(process.env.RUNS ?? 3);
const limitSeconds = Number(process.env.LIMIT_S ?? 60);
const self = fileURLToPath(import.meta.url);
const here = fileURLToPath(new URL("..", import.meta.url));
const root = process.env.ROOT ?? here;

/** `unit` repeated to `size` characters. */
const fill = (unit, size = MB) => unit.repeat(Math.ceil(size / unit.length)).slice(0, size);

// ---------------------------------------------------------------------------
// Texts: an ordinary megabyte per reader, then its hostile shapes.
// ---------------------------------------------------------------------------

function ordinaryYaml() {
  const lines = ["openapi: 3.0.0", "info:", "  title: Tienda", "paths:"];
  for (let i = 0; lines.length * 24 < MB; i++) {
    lines.push(
      `  '/items${i}/{id}':`,
      "    get:",
      `      summary: Get item ${i}`,
      "      tags:",
      "      - items",
      "      parameters:",
      "      - name: id",
      "        in: path",
      "        schema:",
      "          type: integer",
      "      responses:",
      "        '200':",
      "          description: |",
      "            The item,",
      "            as stored.",
      "          content:",
      "            application/json:",
      "              schema:",
      "                type: object",
      "                properties:",
      "                  id: {type: integer}",
      "                  name: {type: string, example: caja}",
    );
  }
  return lines
    .join("\n")
    .slice(0, MB)
    .replace(/\n[^\n]*$/, "\n");
}

function ordinaryJson() {
  const paths = {};
  for (let i = 0; i < 4500; i++) {
    paths[`/items${i}/{id}`] = {
      get: {
        summary: "Get item " + i,
        parameters: [{ name: "id", in: "path", schema: { type: "integer" } }],
        responses: {
          200: {
            content: {
              "application/json": {
                schema: { type: "object", properties: { id: { type: "integer" } } },
              },
            },
          },
        },
      },
    };
  }
  return JSON.stringify({ openapi: "3.0.0", paths });
}

function ordinaryPostman() {
  const item = [];
  for (let i = 0; i < 4500; i++) {
    item.push({
      name: "Request " + i,
      request: {
        method: "POST",
        header: [{ key: "Content-Type", value: "application/json" }],
        url: { protocol: "https", host: ["api", "example", "com"], path: ["items", String(i)] },
        body: { mode: "raw", raw: '{"name": "caja", "count": 1}' },
      },
    });
  }
  return JSON.stringify({ info: { name: "Tienda" }, item });
}

const ordinaryCurl = () =>
  "curl -X POST 'https://api.example.com/v1/items' \\\n" +
  fill("  -H 'X-Trace: 0123456789abcdef' \\\n", MB - 200) +
  '  --data-raw \'{"name": "caja"}\'';

function ordinaryFlow() {
  const nodes = [];
  const edges = [];
  for (let i = 0; i < 2800; i++) {
    nodes.push(
      {
        id: "u" + i,
        type: "url",
        position: { x: 0, y: i * 200 },
        data: { url: "https://api.example.com/items/" + i, params: [], headers: [] },
      },
      {
        id: "m" + i,
        type: "method",
        position: { x: 340, y: i * 200 },
        data: { method: "GET", headers: [], body: "", bodyType: "json", auth: "none" },
      },
    );
    edges.push({ id: "e" + i, source: "u" + i, target: "m" + i });
  }
  return JSON.stringify({ nodes, edges });
}

const routeFile = [
  'router.get("/users", listUsers);',
  'router.post("/users/:id", updateUser);',
  "const total = items.reduce((n, item) => n + item.count, 0);",
  "",
].join("\n");

const deepJson = (depth) => "[".repeat(depth) + "]".repeat(depth);

/**
 * YAML anchors ten levels deep, each level a list of nine aliases of the one
 * below: a few hundred bytes that stand for a tree of 9^10 paths.
 */
function aliasesTenDeep() {
  const lines = ["x-shared:", "  l0: &l0 {type: string, example: caja}"];
  for (let i = 1; i <= 10; i++) {
    lines.push(
      `  l${i}: &l${i} [${Array(9)
        .fill("*l" + (i - 1))
        .join(", ")}]`,
    );
  }
  return lines.join("\n") + "\n";
}

/**
 * An example of aliases whose compact JSON is about 2 MB but, written
 * indented, a line per value sixty levels deep: some 250 million characters.
 * Answered by GET (the mock importer's body) and taken by POST (the GitHub
 * analysis's request body).
 */
function indentedExample() {
  const lines = ["x-shared:", "  l0: &l0 [1, 1, 1, 1]"];
  for (let i = 1; i <= 9; i++) lines.push(`  l${i}: &l${i} [${Array(4).fill("*l" + (i - 1))}]`);
  lines.push("  d0: &d0 [*l9]");
  for (let i = 1; i <= 60; i++) lines.push(`  d${i}: &d${i} [*d${i - 1}]`);
  const schema = ["schema:", "  example: *d60"];
  const at = (indent, block) => block.map((l) => " ".repeat(indent) + l);
  return {
    shared: lines.join("\n") + "\n",
    path: [
      "  /deep:",
      "    get:",
      "      responses:",
      "        '200':",
      "          content:",
      "            application/json:",
      ...at(14, schema),
      "    post:",
      "      requestBody:",
      "        content:",
      "          application/json:",
      ...at(12, schema),
    ].join("\n"),
  };
}

/** An ordinary megabyte of YAML with `shared` before it and `path` first among its paths. */
function ordinaryYamlWith(shared, path = "") {
  const text = shared + ordinaryYaml().replace("\npaths:\n", "\npaths:\n" + (path && path + "\n"));
  return text.slice(0, MB).replace(/\n[^\n]*$/, "\n");
}

/** JSON nested `depth` deep, each level a list of `width` ones around the next. */
function deepExample(depth, width) {
  const ones = "1,".repeat(width);
  return ("[" + ones).repeat(depth) + "1" + "]".repeat(depth);
}

/** A document whose one operation answers `example` (JSON text). */
const documentAnswering = (example) =>
  '{"openapi":"3.0.0","paths":{"/deep":{"get":{"responses":{"200":{"content":' +
  '{"application/json":{"schema":{"example":' +
  example +
  "}}}}}}}}}";

/** [reader, ordinary text, {shape: hostile text}] */
function casesOfReaders() {
  return [
    [
      "openapi-yaml",
      ordinaryYaml(),
      {
        "blank lines in a block scalar": "a: |\n" + fill("\n", MB - 10) + "  x\n",
        "blank lines then text (folded)": "a: >\n" + fill("\n", MB - 10) + "  x\n",
        "runs of blanks": "a: " + fill(" ", MB - 10) + "x\n",
        "deepening indentation": fill("a:\n a:\n  a:\n   a:\n    a:\n     a:\n"),
        "list dashes": fill("- "),
        colons: fill(":"),
        "flow brackets": fill("["),
        "unclosed quotes": '"' + fill("\\"),
        comments: fill("# x\n"),
        "anchors and aliases": "a: &a [1]\nb: [" + fill("*a, ", MB - 20) + "]\n",
        "aliases ten levels deep": ordinaryYamlWith(aliasesTenDeep()),
        "aliases written as a 250 MB body": ordinaryYamlWith(
          indentedExample().shared,
          indentedExample().path,
        ),
      },
    ],
    [
      "openapi-json",
      ordinaryJson(),
      {
        "deep nesting": deepJson(MB / 2),
        "references to references": JSON.stringify({
          paths: { "/a": { get: { responses: { 200: { $ref: "#/r/0" } } } } },
          r: Array.from({ length: 40000 }, (_, i) => ({ $ref: "#/r/" + (i + 1) })),
        }),
        "cut short": ordinaryJson().slice(0, MB - 10),
        "an example nested 900 deep": documentAnswering(deepExample(900, 580)),
      },
    ],
    [
      "github-openapi-yaml",
      ordinaryYaml(),
      {
        "blank lines in a block scalar": "a: |\n" + fill("\n", MB - 10) + "  x\n",
        "deepening indentation": fill("a:\n a:\n  a:\n   a:\n    a:\n     a:\n"),
        "flow brackets": fill("["),
        "aliases ten levels deep": ordinaryYamlWith(aliasesTenDeep()),
        "aliases written as a 250 MB body": ordinaryYamlWith(
          indentedExample().shared,
          indentedExample().path,
        ),
      },
    ],
    [
      "postman",
      ordinaryPostman(),
      {
        "deep folders":
          '{"item":' + '[{"item":'.repeat(MB / 12) + "[]" + "}]".repeat(MB / 12) + "}",
        "long url": JSON.stringify({ item: [{ name: "x", request: { url: fill("/") } }] }),
        "many form fields": JSON.stringify({
          item: [
            {
              name: "f",
              request: {
                body: {
                  mode: "formdata",
                  formdata: Array.from({ length: 30000 }, (_, i) => ({ key: "k" + i, value: "v" })),
                },
              },
            },
          ],
        }),
      },
    ],
    [
      "curl",
      ordinaryCurl(),
      {
        backslashes: "curl " + fill("\\"),
        "line continuations": "curl " + fill("\\\n"),
        "carets and backticks": "curl " + fill("^`"),
        quotes: "curl " + fill("'\""),
        blanks: "curl " + fill(" ") + "https://x.dev/a",
        "percent escapes": "curl https://x.dev/" + fill("%C3%A9"),
      },
    ],
    [
      "flow-file",
      ordinaryFlow(),
      {
        "deep nesting":
          '{"nodes":[{"id":"a","type":"url","position":{"x":0,"y":0},"data":{"extra":' +
          deepJson(MB / 2 - 100) +
          '}}],"edges":[]}',
        "long strings": JSON.stringify({ nodes: [{ id: fill("a"), type: "url" }], edges: [] }),
      },
    ],
    [
      "route-scan",
      fill(routeFile),
      {
        "openings repeated": fill(".get('/"),
        "unclosed Spring mappings": fill("@RequestMapping(method=GET "),
        "Flask routes without a closing parenthesis": fill("@app.route('/a'"),
        "template text": fill("app.get(`/v${x}"),
      },
    ],
  ];
}

// ---------------------------------------------------------------------------
// Example expansion.
// ---------------------------------------------------------------------------

function sharedExample() {
  const paths = {};
  for (let i = 0; i < 5000; i++) {
    paths["/r" + i] = {
      get: {
        responses: {
          200: {
            content: { "application/json": { schema: { $ref: "#/components/schemas/Big" } } },
          },
        },
      },
    };
  }
  return JSON.stringify({
    openapi: "3.0.0",
    paths,
    components: { schemas: { Big: { example: { blob: fill("x") } } } },
  });
}

function fanOut() {
  const schemas = {};
  for (let level = 0; level < 5; level++) {
    const properties = {};
    for (let p = 0; p < 8; p++) {
      properties[fill(String.fromCharCode(97 + p), 4000) + level] =
        level < 4 ? { $ref: `#/components/schemas/L${level + 1}` } : { type: "integer" };
    }
    schemas["L" + level] = { type: "object", properties };
  }
  return JSON.stringify({
    openapi: "3.0.0",
    paths: {
      "/wide": {
        get: {
          responses: {
            200: {
              content: { "application/json": { schema: { $ref: "#/components/schemas/L0" } } },
            },
          },
        },
      },
    },
    components: { schemas },
  });
}

// ---------------------------------------------------------------------------
// One case, in a process of its own.
// ---------------------------------------------------------------------------

async function runCase(dir, reader, file) {
  const text = readFileSync(file, "utf8");
  const load = async (name) => import(pathToFileURL(join(dir, name + ".js")).href);
  const readers = {
    "openapi-yaml": async () => (await load("openApi")).importOpenApi,
    "openapi-json": async () => (await load("openApi")).importOpenApi,
    "github-openapi-yaml": async () => {
      const { parseOpenApiEndpoints } = await load("openApiEndpoints");
      return (t) => parseOpenApiEndpoints(t, false);
    },
    postman: async () => (await load("postman")).importPostman,
    curl: async () => (await load("curl")).parseCurl,
    "flow-file": async () => (await load("flowFile")).readFlowFile,
    "route-scan": async () => {
      const { routesInFile } = await load("routeScan");
      return (t) => {
        for (const ext of ["ts", "py", "java", "rb", "php", "go"]) routesInFile("x." + ext, t);
      };
    },
    expansion: async () => (await load("openApi")).importOpenApi,
  };
  const read = await readers[reader]();
  const attempt = () => {
    try {
      return { result: read(text) };
    } catch (error) {
      return { error: String(error?.message ?? error).slice(0, 80) };
    }
  };
  if (reader === "expansion") {
    const start = performance.now();
    const { result, error } = attempt();
    const ms = performance.now() - start;
    const bodies = (result ?? []).reduce(
      // The API's own body is one of these.
      (n, api) =>
        n + Object.values(api.methodBodies).reduce((m, b) => m + b.responseBody.length, 0),
      0,
    );
    const maxRss = process.resourceUsage().maxRSS * 1024;
    console.log(JSON.stringify({ ms, bodies, maxRss, error }));
    return;
  }
  attempt();
  let best = Infinity;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    attempt();
    best = Math.min(best, performance.now() - start);
  }
  console.log(JSON.stringify({ ms: best, maxRss: process.resourceUsage().maxRSS * 1024 }));
}

function inChild(dir, reader, file) {
  const child = spawnSync(
    process.execPath,
    ["--max-old-space-size=3072", self, "--case", dir, reader, file],
    { encoding: "utf8", timeout: limitSeconds * 1000, maxBuffer: 1 << 20 },
  );
  if (child.error?.code === "ETIMEDOUT") return { over: `>${limitSeconds} s` };
  const line = child.stdout.trim().split("\n").pop();
  try {
    return JSON.parse(line);
  } catch {
    const why = /heap out of memory/.test(child.stderr) ? "out of memory (3 GB heap)" : "crashed";
    return { over: why };
  }
}

async function main() {
  // An older checkout has no packages of its own: it borrows these.
  if (!existsSync(join(root, "node_modules")))
    symlinkSync(join(here, "node_modules"), join(root, "node_modules"));
  const entries = {
    openApi: "ui/mock/import/openApi.ts",
    postman: "ui/mock/import/postman.ts",
    curl: "ui/mock/import/curl.ts",
    openApiEndpoints: "ui/account/github/openApiEndpoints.ts",
    routeScan: "ui/account/github/routeScan.ts",
    flowFile: "ui/workspace/history/flowFile.ts",
  };
  const dir = await bundlePage(root, entries, "varqo-hostile-");
  const save = (name, text) => {
    const file = join(dir, name.replace(/\W+/g, "-") + ".txt");
    writeFileSync(file, text);
    return file;
  };
  const fmt = (r) => r.over ?? (r.ms < 10 ? r.ms.toFixed(2) : r.ms.toFixed(0)) + " ms";

  const part = process.env.PART;
  if (part !== "expansion") readers(dir, save, fmt);
  if (part !== "readers") expansion(dir, save, fmt);
}

function readers(dir, save, fmt) {
  console.log(`Readers on 1 MB, best of ${runs} (source tree: ${root})`);
  console.log(
    "  reader               shape                                      MB       time   ×ordinary  peak RSS  ×ordinary",
  );
  const rss = (r) => (r.maxRss ? (r.maxRss / MB).toFixed(0) + " MB" : "-");
  for (const [reader, ordinary, hostile] of casesOfReaders()) {
    const base = inChild(dir, reader, save(reader + "-ordinary", ordinary));
    const mbOf = (t) => (t.length / MB).toFixed(2).padStart(5);
    console.log(
      `  ${reader.padEnd(20)} ${"ordinary text".padEnd(40)} ${mbOf(ordinary)} ${fmt(base).padStart(10)} ` +
        `${"".padStart(10)} ${rss(base).padStart(9)}`,
    );
    for (const [shape, text] of Object.entries(hostile)) {
      const r = inChild(dir, reader, save(reader + "-" + shape, text));
      const ratio = r.over || !base.ms ? "-" : (r.ms / base.ms).toFixed(1) + "×";
      const memory = r.over || !base.maxRss ? "-" : (r.maxRss / base.maxRss).toFixed(1) + "×";
      console.log(
        `  ${"".padEnd(20)} ${shape.padEnd(40)} ${mbOf(text)} ${fmt(r).padStart(10)} ${ratio.padStart(10)} ` +
          `${rss(r).padStart(9)} ${memory.padStart(10)}`,
      );
    }
  }
}

function expansion(dir, save, fmt) {
  console.log(`\nExample expansion: importOpenApi, one run each (source tree: ${root})`);
  console.log(
    "  document                                  size     time  peak RSS  bodies held  outcome",
  );
  const indented = indentedExample();
  for (const [name, text] of [
    ["1 MB example shared by 5,000 operations", sharedExample()],
    ["long property names fanning out 5 levels", fanOut()],
    ["YAML aliases ten levels deep", aliasesTenDeep() + "paths:\n  /a:\n    get: {}\n"],
    ["aliases written as a 250 MB body (YAML)", indented.shared + "paths:\n" + indented.path],
    ["2 MB JSON example nested 900 deep", documentAnswering(deepExample(900, 1160))],
  ]) {
    const r = inChild(dir, "expansion", save("expansion-" + name, text));
    const size =
      text.length < MB / 10
        ? (text.length / 1024).toFixed(1) + " KB"
        : (text.length / MB).toFixed(2) + " MB";
    if (r.over) {
      console.log(`  ${name.padEnd(40)} ${size.padStart(8)}  ${r.over}`);
      continue;
    }
    const mb = (n) => (n / MB).toFixed(0) + " MB";
    console.log(
      `  ${name.padEnd(40)} ${size.padStart(8)} ${fmt(r).padStart(8)} ${mb(r.maxRss).padStart(9)} ` +
        `${mb(r.bodies).padStart(12)}  ${r.error ?? "imported"}`,
    );
  }
}

if (process.argv[2] === "--case") await runCase(process.argv[3], process.argv[4], process.argv[5]);
else await main();
