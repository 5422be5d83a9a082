// The mock importers' readers inside the real webview: its JavaScript engine
// parses JSON, URLs and regular expressions and limits the call stack in its
// own way, so bad input is tried where users will paste it. The readers are
// bundled as the page bundles them and run through the driver.
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { appTest, readFileSync, root } from "./harness.mjs";

async function readersBundle() {
  const { build } = await import("vite");
  const dir = mkdtempSync(join(tmpdir(), "varqo-readers-"));
  const entry = join(dir, "entry.ts");
  writeFileSync(
    entry,
    ["openApi", "postman", "curl", "miniYaml"]
      .map((m) => `export * from ${JSON.stringify(join(root, "ui/mock/import", m + ".ts"))};`)
      .join("\n"),
  );
  const out = await build({
    configFile: false,
    root,
    logLevel: "error",
    build: { write: false, lib: { entry, formats: ["iife"], name: "readers" } },
  });
  return out[0].output[0].code;
}

const bundle = await readersBundle();
const fixture = readFileSync(join(root, "ui/mock/import/fixtures/exponential-refs.json"), "utf8");

/** Runs `body` (a function of the readers and `arg`) in the page; answers what it returns. */
function inPage(app, body, arg) {
  return app.driver.executeScript(
    `${bundle}
     const outcome = (f) => { try { return { value: f() }; } catch (e) { return { error: String(e) }; } };
     return (${body})(readers, arguments[0], outcome);`,
    arg,
  );
}

appTest("the importers' readers hold up in the webview's engine", async (app) => {
  await app.ready();

  // Resolved each way afresh, this 2.6 KB document would hold the page for most of a minute.
  const apis = await inPage(
    app,
    (r, text, outcome) => outcome(() => r.importOpenApi(text).map((a) => a.name + " /" + a.path)),
    fixture,
  );
  assert.deepEqual(apis, { value: ["List nodes /"] });

  const bad = await inPage(app, (r, _, outcome) => {
    const deep = (n, open, inner, close) => open.repeat(n) + inner + close.repeat(n);
    const yaml = ["paths:"];
    for (let i = 0; yaml.length < 100000; i++)
      yaml.push(`  /a${i % 7}/n${i}:`, "    get:", "      summary: s");
    const binary = String.fromCharCode(...Array.from({ length: 4096 }, (_, i) => (i * 7919) % 256));
    return {
      deepList: outcome(() => r.importOpenApi(deep(200000, "[", "", "]"))),
      deepExample: outcome(() =>
        r.importOpenApi(
          '{"paths":{"/d":{"get":{"responses":{"200":{"content":{"application/json":{"schema":{"example":' +
            deep(200000, '{"a":', "1", "}") +
            "}}}}}}}}}",
        ),
      ),
      deepFolders: outcome(
        () =>
          r.importPostman(deep(200000, '{"item":[', '{"request":{"url":"https://x.dev/a"}}', "]}"))
            .length,
      ),
      bigYaml: outcome(() => r.importOpenApi(yaml.join("\n")).length),
      binary: outcome(() => r.importOpenApi(binary)),
      binaryPostman: outcome(() => r.importPostman(binary)),
      curl: [
        r.parseCurl("curl 'https://x.dev/a b' -d x -H 'K: v"),
        r.parseCurl("curl -H 'unbalanced https://x.dev/a"),
      ],
      postmanUrls: [r.postmanUrl("{{baseUrl}}/users"), r.postmanUrl("https://h.dev:8080/a?b#c")],
    };
  });
  assert.deepEqual(bad, {
    deepList: { error: "Error: No se encontraron endpoints en la especificación" },
    deepExample: {
      error:
        "Error: La especificación es demasiado grande para importarla: sus referencias ($ref) o ejemplos se expanden sin medida",
    },
    deepFolders: { value: 1 },
    bigYaml: { value: 7 },
    binary: { error: "Error: No se encontraron endpoints en la especificación" },
    binaryPostman: { error: "Error: JSON inválido" },
    curl: [{ method: "POST", url: "a%20b", headers: [{ key: "K", value: "v" }], body: "x" }, null],
    postmanUrls: [
      { base: "", path: "{{baseUrl}}/users" },
      { base: "https://h.dev:8080", path: "a" },
    ],
  });

  // The page still paints and answers afterwards.
  const frame = await app.driver.executeAsyncScript(
    "const done = arguments[0]; requestAnimationFrame(() => done(document.querySelector('#root').childElementCount))",
  );
  assert.ok(frame > 0);
});
