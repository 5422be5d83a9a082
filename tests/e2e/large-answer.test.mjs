// A large answer on the real app: drawn by rows in the side panel, formatted
// and checked off the page's thread (a worker the page loads from its own
// scheme), and saved whole with "Guardar".
import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { appTest, By, fakeService, waitFor } from "./harness.mjs";
import { steps } from "./steps.mjs";

// About 2 MB of JSON on one line.
const items = Array.from({ length: 40_000 }, (_, id) => ({ id, name: "usuario-" + id }));
const body = JSON.stringify({ items });

appTest(
  "a large answer shows by rows, formats and validates, and saves whole",
  async (app, { api, folder }) => {
    const user = steps(app);
    const { driver } = app;
    await user.enterAsGuest();
    await user.buildRequest(`${api.url}/items`);
    await user.run();
    const panel = await user.select("method");
    const rows = () =>
      driver.executeScript(
        `const view = arguments[0].querySelector('[data-testid="response-body"]');
       return view ? [...view.querySelectorAll("[class*=whitespace-pre]")].map((r) => r.textContent) : [];`,
        panel,
      );
    const shown = await waitFor(async () => {
      const now = await rows();
      return now.length > 0 && now;
    }, "the answer's rows");
    // The rows in view only, cut from the start of the one line.
    assert.ok(shown.length < 30, `${shown.length} rows drawn`);
    assert.ok(body.startsWith(shown.join("")), "the rows are the body's start");
    await user.byText(
      `${(body.length / 1048576).toLocaleString("es-ES", { maximumFractionDigits: 1 })} MB · solo se dibujan las líneas a la vista`,
      "span",
    );
    await driver.executeScript(
      "arguments[0].querySelector('[data-testid=\"response-body\"]').scrollIntoView({ block: 'center' })",
      panel,
    );
    await app.screenshot("large-answer-rows-light");

    await (await user.byText("Prettify", "button")).click();
    await waitFor(
      async () => (await rows()).slice(0, 3).join("") === '{\n  "items": [\n    {\n',
      "the formatted rows",
      60000,
    );

    const schema = await panel.findElement(
      By.xpath(".//summary[normalize-space()='Validar contra schema']"),
    );
    await driver.executeScript("arguments[0].scrollIntoView()", schema);
    await schema.click();
    // The schema's own box, not the request's body above it.
    const check = await schema.findElement(By.xpath(".."));
    await check.findElement(By.css("textarea")).sendKeys('{"type":"object","required":["items"]}');
    await (await check.findElement(By.xpath(".//button[normalize-space()='Validar']"))).click();
    await user.byText("✓ Schema válido — sin errores", "div");

    await (await panel.findElement(By.xpath(".//button[normalize-space()='Guardar']"))).click();
    // What is shown is saved: the formatted body.
    const pretty = JSON.stringify(JSON.parse(body), null, 2);
    const saved = join(folder, "respuesta.json");
    await waitFor(
      () =>
        readdirSync(folder).includes("respuesta.json") &&
        readFileSync(saved, "utf8").length === pretty.length,
      "the saved body",
    );
    assert.equal(readFileSync(saved, "utf8"), pretty);
  },
  {
    timeout: 180000,
    fakes: {
      api: () => fakeService({ "/items": { body, type: "application/json" } }),
      folder: () => mkdtempSync(join(tmpdir(), "varqo-large-answer-")),
    },
    launch: ({ folder }) => ({ env: { VARQO_DOWNLOAD_DIR: folder } }),
  },
);
