// The mock importers' readers inside the real webview: its JavaScript engine
// parses JSON, URLs and regular expressions and limits the call stack in its
// own way, so bad input is tried where users will paste it. The readers are
// bundled as the page bundles them and run through the driver.
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createRequire } from "node:module";
import { appTest, By, readFileSync, root, waitFor } from "./harness.mjs";
import { steps } from "./steps.mjs";

async function readersBundle() {
  const { build } = await import("vite");
  const dir = mkdtempSync(join(tmpdir(), "varqo-readers-"));
  const entry = join(dir, "entry.ts");
  writeFileSync(
    entry,
    ["mock/import/openApi", "mock/import/postman", "mock/import/curl", "shell/yaml"]
      .map((m) => `export * from ${JSON.stringify(join(root, "ui", m + ".ts"))};`)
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
  assert.deepEqual(apis, { value: ["Tree /"] });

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
    binary: { error: "Error: No se pudo parsear el archivo OpenAPI (JSON ni YAML)" },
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

appTest(
  "an API imported from the Petstore's YAML answers its node's Ejecutar",
  async (app) => {
    const require = createRequire(import.meta.url);
    const petstore = readFileSync(
      require.resolve("@readme/oas-examples/3.0/yaml/petstore.yaml"),
      "utf8",
    );
    const user = steps(app);
    const { driver } = app;
    await user.signIn();
    await driver.executeScript("localStorage.removeItem('varqo-mock-apis')");
    await user.openMockManager();
    await user.mockAction("Importar OpenAPI");
    const dialog = await user.dialog("Importar OpenAPI");
    // The whole document at once, as a paste puts it.
    await driver.executeScript(
      `const area = arguments[0];
     Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(area, arguments[1]);
     area.dispatchEvent(new Event("input", { bubbles: true }));`,
      await dialog.findElement(By.css("textarea")),
      petstore,
    );
    await (await dialog.findElement(By.xpath(".//button[normalize-space()='Importar']"))).click();
    assert.equal(await user.answerDialog(), "6 APIs importadas correctamente");

    await (await user.byText("Finds Pets by", "span")).click();
    await user.mockAction("Iniciar");
    await user.mockState("Activo");
    await user.mockAction("Probar");
    await waitFor(async () => (await user.nodeCount()) === 2, "the URL and request nodes");
    const url = await user
      .find('.react-flow__node-url input[aria-label="URL"]')
      .getAttribute("value");
    assert.match(url, /^http:\/\/localhost:\d+\/pet$/);
    assert.match(await user.runAndRead(), /200/);
  },
  { timeout: 180000 },
);
