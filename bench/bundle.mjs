// Page modules bundled by Vite as the page bundles them, for the benchmarks.
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/**
 * Bundles `entries` ({name: path under `root`}) as ES modules into a fresh
 * directory and answers it; each entry becomes NAME.js there.
 */
export async function bundlePage(root, entries, prefix = "varqo-bench-") {
  const { build } = await import("vite");
  const dir = mkdtempSync(join(tmpdir(), prefix));
  const out = await build({
    configFile: false,
    root,
    logLevel: "error",
    build: {
      write: false,
      minify: true,
      lib: {
        entry: Object.fromEntries(Object.entries(entries).map(([k, v]) => [k, join(root, v)])),
        formats: ["es"],
      },
    },
  });
  for (const chunk of out[0].output) writeFileSync(join(dir, chunk.fileName), chunk.code ?? "");
  return dir;
}
