// Importer speed and memory on large real input: importOpenApi on GitHub's
// published REST description (@octokit/openapi, 13 MB of JSON) and on the
// same document written as YAML, and importPostman on a generated
// collection of 1,000 requests. Each is compared with a plain JSON.parse of
// the same JSON text, measured in the same run.
//
// The readers are bundled by Vite as the page bundles them. Every case runs
// in a fresh node process: timings are the best and the median of RUNS runs
// after one warm-up; peak heap is the largest heap in use at any garbage
// collection during the first run (from --trace-gc) or at its end, above the
// heap in use just before it.
//
//   node bench/importers.mjs            RUNS=5 by default
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { dump } from "js-yaml";
import { bundlePage } from "./bundle.mjs";

const runs = Number(process.env.RUNS ?? 5);
const self = fileURLToPath(import.meta.url);
const root = fileURLToPath(new URL("..", import.meta.url));

if (process.argv[2] === "--case") {
  await runCase(process.argv[3], process.argv[4], process.argv[5]);
} else {
  await main();
}

async function main() {
  const require = createRequire(import.meta.url);
  const dir = await bundlePage(
    root,
    { openApi: "ui/mock/import/openApi.ts", postman: "ui/mock/import/postman.ts" },
    "varqo-importers-",
  );

  const githubJson = require.resolve("@octokit/openapi/generated/api.github.com.json");
  const githubYaml = join(dir, "github.yaml");
  // As YAML tools write it: block style, every reference written out in full.
  writeFileSync(
    githubYaml,
    dump(JSON.parse(readFileSync(githubJson, "utf8")), { lineWidth: -1, noRefs: true }),
  );
  const postman = join(dir, "collection.json");
  writeFileSync(postman, JSON.stringify(collection(1000)));

  const cases = [
    ["GitHub description, JSON", "importOpenApi", githubJson, githubJson],
    [
      "GitHub description, YAML (baseline: JSON.parse of its JSON text)",
      "importOpenApi",
      githubYaml,
      githubJson,
    ],
    ["Postman collection, 1,000 requests", "importPostman", postman, postman],
  ];
  console.log(`importers: best and median of ${runs} runs, peak heap above the start`);
  for (const [name, reader, file, jsonFile] of cases) {
    const base = measure("JSON.parse", jsonFile, dir);
    const subject = measure(reader, file, dir);
    const mb = (bytes) => (bytes / 1048576).toFixed(1) + " MB";
    console.log(`\n${name}: ${mb(readFileSync(file).length)} of text, ${subject.result}`);
    for (const [label, m] of [
      ["JSON.parse", base],
      [reader, subject],
    ]) {
      console.log(
        `  ${label.padEnd(14)} best ${m.best.toFixed(1)} ms, median ${m.median.toFixed(1)} ms, peak heap ${mb(m.peak)}`,
      );
    }
    console.log(
      `  ratio to JSON.parse: time x${(subject.best / base.best).toFixed(2)}, peak heap x${(subject.peak / base.peak).toFixed(2)}`,
    );
  }
}

function measure(reader, file, dir) {
  const output = execFileSync(
    process.execPath,
    ["--expose-gc", "--trace-gc", self, "--case", reader, file, dir],
    { encoding: "utf8", maxBuffer: 64 * 1048576 },
  );
  const lines = output.split("\n");
  const result = JSON.parse(lines.find((l) => l.startsWith("{")));
  // GC lines read "... Mark-Compact 120.5 (130.1) -> 80.2 (90.3) MB ...".
  const begin = lines.indexOf("BEGIN");
  const end = lines.indexOf("END");
  let peak = result.endHeap;
  for (const line of lines.slice(begin + 1, end)) {
    const m = / ([\d.]+) \([\d.]+\) -> [\d.]+ \([\d.]+\) MB/.exec(line);
    if (m) peak = Math.max(peak, Number(m[1]) * 1048576);
  }
  return { ...result, peak: peak - result.startHeap };
}

async function runCase(reader, file, dir) {
  const modules = {
    importOpenApi: async () => (await import(join(dir, "openApi.js"))).importOpenApi,
    importPostman: async () => (await import(join(dir, "postman.js"))).importPostman,
    "JSON.parse": async () => JSON.parse,
  };
  const run = await modules[reader]();
  const text = readFileSync(file, "utf8");
  globalThis.gc();
  const startHeap = process.memoryUsage().heapUsed;
  console.log("BEGIN");
  let value = run(text);
  const endHeap = process.memoryUsage().heapUsed;
  console.log("END");
  const times = [];
  for (let i = 0; i < runs; i++) {
    value = null;
    globalThis.gc();
    const t = performance.now();
    value = run(text);
    times.push(performance.now() - t);
  }
  times.sort((a, b) => a - b);
  const result = !Array.isArray(value)
    ? ""
    : `${value.length} ${reader === "importPostman" ? "endpoints" : "mock APIs"}`;
  console.log(
    JSON.stringify({
      best: times[0],
      median: times[Math.floor(times.length / 2)],
      startHeap,
      endHeap,
      result,
    }),
  );
}

/** A collection of folders of requests, each with headers, a query and a body. */
function collection(requests) {
  const folders = [];
  for (let i = 0; i < requests; i++) {
    if (i % 20 === 0) folders.push({ name: "Folder " + i / 20, item: [] });
    const id = { value: "{{id" + i + "}}", key: "id" };
    folders.at(-1).item.push({
      name: "Request " + i,
      request: {
        method: ["GET", "POST", "PUT", "PATCH", "DELETE"][i % 5],
        header: [
          { key: "Content-Type", value: "application/json" },
          { key: "Authorization", value: "Bearer {{token}}", disabled: i % 2 === 0 },
        ],
        url: {
          raw: `https://api.example.com/v1/items${i}/:id?page=1&q=a b`,
          protocol: "https",
          host: ["api", "example", "com"],
          path: ["v1", "items" + i, id],
          query: [
            { key: "page", value: "1" },
            { key: "q", value: "a b" },
          ],
        },
        body:
          i % 3 === 0
            ? { mode: "formdata", formdata: [{ key: "name", value: "n" + i, type: "text" }] }
            : { mode: "raw", raw: JSON.stringify({ id: i, name: "Item " + i, tags: ["a", "b"] }) },
      },
      response: [],
    });
  }
  return {
    info: { name: "Generated", schema: "https://schema.getpostman.com/json/collection/v2.1.0/" },
    item: folders,
  };
}
