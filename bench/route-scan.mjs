// Route recognisers of the GitHub import on hostile and ordinary text.
//
// 1. Spring's @RequestMapping: the expression as first written against the
//    linear walk that replaced it, on lines of "@RequestMapping(method=GET "
//    repeated (the shape that held the page for a minute at 4,000 characters).
//    The expression runs only up to 2,000 characters; the walk also at 4,000
//    and at one megabyte.
// 2. Every extension's recognisers (routesInFile) on one megabyte of hostile
//    text (each recogniser's opening repeated, and followed by long runs of
//    what its loops accept), against the baseline of the same recognisers on
//    one megabyte of ordinary route files (the fixture repository's), both
//    measured in the same run. A recogniser that backtracks shows as a large
//    multiple; a linear one stays within a small factor.
//
// Times are the best of RUNS runs after one warm-up, in milliseconds. The
// recognisers are bundled from the source tree at ROOT (this checkout by
// default; point it at an older checkout to compare).
//
//   node bench/route-scan.mjs            RUNS=5 by default
//   ROOT=/path/to/older/checkout node bench/route-scan.mjs
import { existsSync, readFileSync, readdirSync, symlinkSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { bundlePage } from "./bundle.mjs";
import { fill, hostileExtensions, hostileTexts, MB } from "../tests/fakes/hostile-routes.mjs";

const runs = Number(process.env.RUNS ?? 5);
const here = fileURLToPath(new URL("..", import.meta.url));
const root = process.env.ROOT ?? here;

// An older checkout has no packages of its own: it borrows these.
if (!existsSync(join(root, "node_modules")))
  symlinkSync(join(here, "node_modules"), join(root, "node_modules"));
const dir = await bundlePage(root, { scan: "ui/account/github/routeScan.ts" }, "varqo-route-scan-");
const { routesInFile } = await import(pathToFileURL(join(dir, "scan.js")).href);

function best(fn) {
  fn();
  let fastest = Infinity;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    fn();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}

const fmt = (ms) => (ms < 10 ? ms.toFixed(2) : ms.toFixed(0));

// 1. @RequestMapping
const expression =
  /@RequestMapping\s*\(\s*(?:.*\bmethod\s*=\s*(?:RequestMethod\.)?(GET|POST|PUT|PATCH|DELETE)[^)]*)?(?:.*\bvalue\s*=\s*['"](\/[^'"]*)['"]|['"](\/[^'"]*)['"])/gi;
console.log("@RequestMapping on one hostile line (best of %d, ms)", runs);
console.log("  length     expression      walk");
for (const length of [500, 1000, 2000, 4000, MB]) {
  const line = fill("@RequestMapping(method=GET ", length);
  const walk = best(() => routesInFile("A.java", line));
  const old =
    length <= 2000
      ? fmt(
          best(() => {
            expression.lastIndex = 0;
            while (expression.exec(line));
          }),
        )
      : "-";
  console.log(`  ${String(length).padStart(7)}  ${old.padStart(10)}  ${fmt(walk).padStart(8)}`);
}

// 2. Every extension, hostile and ordinary
const fixtures = join(here, "tests/fakes/github-repos/polyglot");
const ordinaryFiles = {};
const walkFiles = (d) => {
  for (const e of readdirSync(d, { withFileTypes: true })) {
    const p = join(d, e.name);
    if (e.isDirectory()) walkFiles(p);
    else ordinaryFiles[e.name.slice(e.name.lastIndexOf(".") + 1)] = readFileSync(p, "utf8");
  }
};
walkFiles(fixtures);

console.log(
  "\nroutesInFile on 1 MB (best of %d): ordinary code, then the worst hostile text",
  runs,
);
console.log("  ext   ordinary   hostile  hostile/ordinary  (hostile texts tried)");
for (const ext of hostileExtensions.filter((e) => e in ordinaryFiles)) {
  const texts = hostileTexts(ext);
  const code = fill(ordinaryFiles[ext] + "\n");
  const ordinary = best(() => routesInFile("x." + ext, code));
  let worst = 0;
  for (const text of texts)
    worst = Math.max(
      worst,
      best(() => routesInFile("x." + ext, text)),
    );
  console.log(
    `  ${ext.padEnd(5)} ${fmt(ordinary).padStart(7)} ms ${fmt(worst).padStart(6)} ms ` +
      `${(worst / ordinary).toFixed(1).padStart(10)}x        (${texts.length})`,
  );
}
