// The mock manager on the real app: an API made from the "Usuarios" template,
// started, tried on the canvas, inspected, its history read, its cURL command
// copied and run by bash with hostile parts, kept running across a window
// close and started again in the next run; a reload within one run leaves the
// running servers alone.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import {
  appTest,
  By,
  closeLikeWindowManager,
  displayShot,
  fakeBackend,
  freePort,
  launchApp,
  until,
  waitFor,
} from "./harness.mjs";
import { steps } from "./steps.mjs";

const bash = (command, cwd) =>
  new Promise((done, fail) =>
    execFile("bash", ["-c", command], { cwd, timeout: 15000 }, (error, stdout, stderr) =>
      error ? fail(new Error(stderr || error.message)) : done(stdout),
    ),
  );

/** GET on the mock server as another program would; null when nothing listens. */
async function probe(port, path) {
  try {
    const answer = await fetch(`http://127.0.0.1:${port}/${path}`);
    return { status: answer.status, body: await answer.text() };
  } catch {
    return null;
  }
}

/** Earlier runs in the same home must not show through. */
const forgetMockApis = (driver) =>
  driver.executeScript(
    "localStorage.removeItem('varqo-mock-apis'); localStorage.removeItem('varqo-running-servers')",
  );

/** The text of an element as it stands in the page, also while it fades in. */
const textOf = (element) => element.getAttribute("textContent");

const within = (element, xpath) => element.findElement(By.xpath(xpath));

/** The element whose text holds `text`. */
const containing = (driver, text, tag = "*") =>
  driver.wait(
    until.elementLocated(By.xpath(`//${tag}[contains(normalize-space(), '${text}')]`)),
    10000,
  );

/** Replaces the text of an input the way a user does: select all, type. */
async function retype(input, text) {
  await input.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
  if (text !== "") await input.sendKeys(text);
}

test(
  "a mock API from a template runs, is tried, inspected, copied as cURL and survives a close",
  { timeout: 300000 },
  async () => {
    const port = await freePort();
    const dir = mkdtempSync(join(tmpdir(), "varqo-mock-e2e-"));
    const marker = join(dir, "X");
    // One account backend for both runs: the session and the cloud copy outlive the first.
    const backend = await fakeBackend();
    let app = await launchApp({ backend });
    try {
      let user = steps(app);
      let { driver } = app;
      await user.signIn();
      await forgetMockApis(driver);
      await user.openMockManager();
      await user.byText("No hay APIs de prueba", "p");
      await user.createMockApi("Usuarios", port);
      await user.mockState("Detenido");
      await displayShot("mock-manager-light");

      await user.mockAction("Iniciar");
      await user.mockState("Activo");
      const served = await waitFor(() => probe(port, "api/usuarios"), "the server to answer");
      assert.equal(served.status, 200);
      assert.equal(JSON.parse(served.body).length, 5);
      // The signed-in user's copy in the cloud follows the list.
      await waitFor(
        () =>
          backend
            .documents("mock_apis")
            .some(
              (d) => JSON.parse(d.config).name === "API Usuarios" && JSON.parse(d.config).isRunning,
            ),
        "the cloud copy of the running API",
      );

      // "Probar" puts the API on the canvas; "Ejecutar" calls it through the native client.
      await user.mockAction("Probar");
      await waitFor(async () => (await user.nodeCount()) === 2, "the URL and request nodes");
      assert.equal(
        await user.find('.react-flow__node-url input[aria-label="URL"]').getAttribute("value"),
        `http://localhost:${port}/api/usuarios`,
      );
      assert.match(await user.runAndRead(), /200/);

      // Back in the manager the API still runs; no restore happens within the run.
      await (await user.find('aside[aria-label="Inspector"] [aria-label="Cerrar"]')).click();
      await user.openMockManager();
      await (await user.byText("API Usuarios", "span")).click();
      await user.mockState("Activo");
      assert.equal(
        (await driver.findElements(By.xpath("//*[contains(., 'restaurados')]"))).length,
        0,
      );

      await user.mockAction("Inspeccionar");
      let shown = await user.dialog("Última petición");
      assert.match(await textOf(shown), /GET[\s\S]*\/api\/usuarios/);
      await displayShot("mock-inspector-light");
      await (await within(shown, ".//button[@aria-label='Cerrar']")).click();
      await user.mockAction("Historial");
      shown = await user.dialog("Historial de peticiones");
      const history = await textOf(await within(shown, ".//pre"));
      assert.deepEqual(
        JSON.parse(history).map((e) => [e.method, e.path]),
        // The probe of this test, then "Ejecutar".
        [
          ["GET", "api/usuarios"],
          ["GET", "api/usuarios"],
        ],
      );
      await (await within(shown, ".//button[@aria-label='Cerrar']")).click();

      // Hostile path, header and body: the copied command must run none of them.
      await user.mockAction("Detener");
      await user.mockState("Detenido");
      await user.mockAction("Editar");
      const hostilePath = `api/it's$(touch$IFS${marker})`;
      await retype(await user.find("main input[aria-label='Nombre']"), "<b>API</b> Usuarios");
      await retype(
        await driver.findElement(By.xpath("//label[span[normalize-space()='Ruta']]//input")),
        hostilePath,
      );
      await user.mockAction("Guardar");
      await (await user.byText("POST", "button[@role='tab']")).click();
      // An API with fields answers its records: the panel offers no body of
      // its own. The request body that "Copiar cURL" sends holds the records,
      // so a hostile sample value reaches the command.
      await containing(driver, "el status, el body y los templates dinámicos no se usan", "p");
      const hostileBody = `'; touch ${marker}; #"$(touch ${marker})"`;
      await (await containing(driver, "Editar datos", "summary")).click();
      await retype(await user.find('input[aria-label="nombre 1"]'), hostileBody);
      await user.find('input[aria-label="nombre 1"]').sendKeys(Key.TAB);
      const hostileInJson = JSON.stringify(hostileBody).slice(1, -1);
      await user.mockAction("+ Añadir");
      await user.find('input[placeholder="Header"]').sendKeys("x-evil");
      const hostileHeader = `$(touch ${marker}) \`touch ${marker}\``;
      await user.find('input[placeholder="Value"]').sendKeys(hostileHeader);
      await user.mockAction("Iniciar");
      await user.mockState("Activo");

      await user.mockAction("Copiar cURL");
      const command = await waitFor(async () => {
        const text = await user.pasteClipboard();
        return text.startsWith("curl") && text;
      }, "the cURL command in the clipboard");
      await bash(command + " --silent --show-error --max-time 10", dir);
      assert.equal(existsSync(marker), false, "the pasted command ran part of its arguments");
      await user.mockAction("Inspeccionar");
      shown = await user.dialog("Última petición");
      const last = await textOf(shown);
      assert.match(last, /POST/);
      assert.ok(last.includes(hostilePath), last);
      assert.ok(last.includes(hostileInJson), last);
      await (await within(shown, ".//button[@aria-label='Cerrar']")).click();
      const echoed = await waitFor(() => probe(port, "__inspect"), "the inspection route");
      assert.equal(JSON.parse(JSON.parse(echoed.body).body)[0].nombre, hostileBody);

      // The theme does not hide anything: the same screen in dark.
      await user.toggleTheme();
      await displayShot("mock-manager-dark");
      await user.mockAction("Nueva API");
      await displayShot("mock-create-dialog-dark");
      await (await user.byText("Cancelar", "button")).click();
      await user.toggleTheme();

      // Close with the server running and keep it: the guard lists the name as text.
      closeLikeWindowManager();
      const guard = await driver.wait(until.elementLocated(By.id("varqo-close-guard")), 10000);
      assert.match(
        await textOf(guard),
        new RegExp(`<b>API</b> Usuarios → http://localhost:${port}`),
      );
      assert.equal((await guard.findElements(By.css("b"))).length, 0);
      await displayShot("mock-close-guard");
      // The window closes under the click, so the click gets no answer.
      await (await guard.findElement(By.id("ch-keep"))).click().catch(() => {});
      await waitFor(async () => (await probe(port, "__history")) === null, "the process to end");
      await app.quit();

      // The next run starts the recorded server again at the first opening.
      app = await launchApp({ backend, home: app.home });
      user = steps(app);
      driver = app.driver;
      await user.byText("Get Started", "h2");
      await user.openMockManager();
      await user.byText("1 servidor restaurado automáticamente.", "span");
      await waitFor(
        async () => (await probe(port, "__history"))?.status === 200,
        "the restarted server",
      );
      await displayShot("mock-restored");
      await user.mockAction("OK");

      // A reload within the run finds the server still running and keeps its entry.
      await driver.executeScript("location.reload()");
      await user.byText("Get Started", "h2");
      await user.openMockManager();
      await (await user.byText("<b>API</b> Usuarios", "span")).click();
      await user.mockState("Activo");
      assert.equal(
        (await driver.findElements(By.xpath("//*[contains(., 'restaurados')]"))).length,
        0,
      );
      const registry = JSON.parse(
        await driver.executeScript("return localStorage.getItem('varqo-running-servers')"),
      );
      assert.deepEqual(
        registry.map((e) => [e.apiId.length, e.port]),
        [[36, port]],
      );

      await user.mockAction("Detener");
      await user.mockState("Detenido");
      await waitFor(async () => (await probe(port, "__history")) === null, "the stopped server");
      await forgetMockApis(driver);
    } catch (error) {
      await displayShot("mock-manager-failure").catch(() => {});
      throw error;
    } finally {
      await app.quit();
      await backend.close();
    }
  },
);

appTest(
  "an edit of a running API's answer restarts its server on the same port and says so",
  async (app) => {
    const port = await freePort();
    try {
      const user = steps(app);
      const { driver } = app;
      // The mock manager opens for signed-in users.
      await user.signIn();
      await forgetMockApis(driver);
      await user.openMockManager();
      await (await user.byText("Nueva API", "button")).click();
      const dialog = await user.dialog("Nueva API de prueba");
      await dialog.findElement(By.css('input[placeholder="Ej: Users API"]')).sendKeys("Eco");
      await dialog.findElement(By.css('input[placeholder="34512"]')).sendKeys(String(port));
      await dialog.findElement(By.css('input[placeholder="api/users"]')).sendKeys("api/eco");
      await user.mockAction("Crear API");
      await driver.wait(until.stalenessOf(dialog), 10000);
      await user.mockAction("Iniciar");
      await user.mockState("Activo");
      const before = await waitFor(() => probe(port, "api/eco"), "the server to answer");
      assert.match(before.body, /api vacía/);

      await retype(await user.find('textarea[aria-label="Body"]'), '{"version": 2}');
      await containing(driver, "Cambios aplicados: el servidor se reinició en el puerto " + port);
      const after = await probe(port, "api/eco");
      assert.deepEqual(JSON.parse(after.body), { version: 2 });
      await user.mockState("Activo");
      await displayShot("mock-restarted-light");
      await user.toggleTheme();
      await displayShot("mock-restarted-dark");
      await user.toggleTheme();

      await user.mockAction("Detener");
      await user.mockState("Detenido");
      await waitFor(async () => (await probe(port, "api/eco")) === null, "the stopped server");
      await forgetMockApis(driver);
    } catch (error) {
      await displayShot("mock-restart-failure").catch(() => {});
      throw error;
    }
  },
  { timeout: 180000 },
);
