// Colouring time of the code export against the size of a request body, in
// JavaScriptCore, the engine of the app's web view (bench/jsc_run.c runs a
// script in it). A canvas with one POST whose body is an array of N small
// objects ({"id":k}, about 10 bytes each) is exported in every language and
// highlightCode colours each text; the body is written on one line, and then
// as pasted, ending in a line break, which leaves the exported string literal
// open on its long first line. What
// matters is how the time grows: at 8,000 items it must stay within 10x of
// 1,000 items (linear growth gives 8x). Beside it, a plain scan of the same
// text measured in the same run.
//
// Each figure is the best of RUNS samples; a sample repeats the call until
// 40 ms have passed and gives the time per call.
//
//   node bench/highlight.mjs            RUNS=7 by default
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const runs = Number(process.env.RUNS ?? 7);
const root = fileURLToPath(new URL("..", import.meta.url));
const dir = mkdtempSync(join(tmpdir(), "varqo-highlight-"));

// print() is the runner's.
const driver = `
import { highlightCode } from ${JSON.stringify(join(root, "ui/workspace/export/highlightCode.ts"))};
import { buildExportText } from ${JSON.stringify(join(root, "ui/workspace/export/buildExportText.ts"))};
const say = print;
const runs = ${runs};

function canvas(items, ending) {
  const body = JSON.stringify(Array.from({ length: items }, (_, k) => ({ id: k + 1 }))) + ending;
  return {
    nodes: [
      { id: "u", type: "url", position: { x: 0, y: 0 }, data: { title: "Carga", url: "http://api/items" } },
      { id: "m", type: "method", position: { x: 0, y: 0 }, data: { method: "POST", body, bodyType: "json" } },
    ],
    edges: [{ id: "u->m", source: "u", target: "m" }],
  };
}

function perCall(fn) {
  let fastest = Infinity;
  fn();
  for (let r = 0; r < runs; r++) {
    const start = Date.now();
    let calls = 0;
    do {
      fn();
      calls++;
    } while (Date.now() - start < 40);
    fastest = Math.min(fastest, (Date.now() - start) / calls);
  }
  return fastest;
}

const scan = (text) => {
  let n = 0;
  for (let i = 0; i < text.length; i++) n += text.charCodeAt(i) & 1;
  return n;
};

for (const [shape, ending] of [["body on one line", ""], ["body ending in a line break", "\\n"]]) {
say(" " + shape + ":");
for (const language of ["curl", "httpie", "python", "javascript", "rust"]) {
  const row = [];
  for (const items of [1000, 8000]) {
    const { nodes, edges } = canvas(items, ending);
    const text = buildExportText(nodes, edges, language, false);
    row.push({ items, kb: text.length / 1024, ms: perCall(() => highlightCode(text, language)), base: perCall(() => scan(text)) });
  }
  say(
    "  " + language.padEnd(10) +
      row.map((r) => r.items + " items (" + r.kb.toFixed(0) + " KB) " + r.ms.toFixed(2) + " ms (scan " + r.base.toFixed(3) + " ms)").join(", ") +
      "; 8,000 / 1,000 items: x" + (row[1].ms / row[0].ms).toFixed(1),
  );
}
}
`;
writeFileSync(join(dir, "driver.js"), driver);

// The environment store reads local storage when it loads; the engine alone has none.
const storage = `var localStorage = { getItem() { return null; }, setItem() {}, removeItem() {} };`;

const { build } = await import("vite");
const out = await build({
  configFile: false,
  root,
  logLevel: "error",
  define: { "process.env.NODE_ENV": '"production"' },
  build: {
    write: false,
    minify: true,
    lib: { entry: join(dir, "driver.js"), formats: ["iife"], name: "bench" },
  },
});
const script = join(dir, "bench.js");
writeFileSync(script, storage + "\n" + out[0].output[0].code);

const runner = join(dir, "jsc_run");
const flags = execFileSync("pkg-config", ["--cflags", "--libs", "javascriptcoregtk-4.1"], {
  encoding: "utf8",
})
  .trim()
  .split(/\s+/);
execFileSync("cc", ["-O2", "-o", runner, join(root, "bench/jsc_run.c"), ...flags]);

console.log(`highlightCode, best of ${runs} samples`);
console.log("in JavaScriptCore (the web view's engine):");
process.stdout.write(execFileSync(runner, [script], { encoding: "utf8" }));
