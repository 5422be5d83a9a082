// Keeping canvas work on the real app: flow files saved and loaded back,
// bad files refused, the group history dialog, collections and a full store.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { appTest, By, freshHome, launchApp, until, waitFor } from "./harness.mjs";
import { steps } from "./steps.mjs";

const LOAD_ERROR = "Error al cargar el archivo";

/** Flow files the shell has saved under `home`, newest last. */
function savedFlows(home) {
  const found = [];
  const walk = (dir, depth) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory() && depth < 2 && !entry.name.startsWith(".")) walk(path, depth + 1);
      else if (/^flow-\d+\.json$/.test(entry.name)) found.push(path);
    }
  };
  walk(home, 0);
  return found.sort((a, b) => statSync(a).mtimeMs - statSync(b).mtimeMs);
}

/** Presses "Guardar" and answers the new file's path and content. */
async function saveAndRead(ws, home) {
  const before = new Set(savedFlows(home));
  await ws.saveFlow();
  const path = await waitFor(() => {
    const fresh = savedFlows(home).find((p) => !before.has(p));
    // The file is complete once it parses.
    if (fresh) JSON.parse(readFileSync(fresh, "utf8"));
    return fresh;
  }, "the saved flow file");
  return { path, flow: JSON.parse(readFileSync(path, "utf8")) };
}

const essentials = (flow) => ({
  nodes: flow.nodes.map(({ id, type, position, data }) => ({ id, type, position, data })),
  edges: flow.edges.map(({ id, source, target }) => ({ id, source, target })),
});

test(
  "a flow saved to a file loads back after a restart with its ids, positions and data",
  { timeout: 180000 },
  async () => {
    const home = freshHome();
    let app = await launchApp({ env: { HOME: home } });
    let saved;
    try {
      const ws = steps(app);
      await ws.enterAsGuest();
      await ws.buildRequest("http://127.0.0.1:9/usuarios?activos=1");
      await ws.titleGroup("Usuarios");
      saved = await saveAndRead(ws, home);
      assert.match(saved.path, /flow-\d+\.json$/);
      assert.match(readFileSync(saved.path, "utf8"), /^\{\n {2}"nodes": \[\n {4}\{/);
      assert.equal(saved.flow.nodes.length, 2);
      assert.equal(saved.flow.edges.length, 1);
      assert.equal(saved.flow.nodes[0].data.title, "Usuarios");
    } finally {
      await app.quit();
    }

    app = await launchApp({ env: { HOME: home } });
    try {
      const ws = steps(app);
      await ws.enterAsGuest();
      await ws.openPalette();
      await ws.addFromPalette("post");
      const [before] = await ws.nodeIds();
      await ws.loadFlowFile(saved.path);
      // The loaded nodes lie outside the view, and the canvas keeps only the
      // nodes in view on the page: look at them as the user would.
      await ws.zoomOut(600, 350, 8);
      await waitFor(async () => (await ws.nodeCount()) === 2, "the loaded nodes");
      assert.deepEqual(
        await ws.nodeIds(),
        saved.flow.nodes.map((n) => n.id),
      );
      assert.equal(await ws.edgeCount(), 1);
      const again = await saveAndRead(ws, home);
      assert.deepEqual(essentials(again.flow), essentials(saved.flow));

      // The load is one undo step.
      await (await ws.find('[aria-label="Deshacer (Ctrl+Z)"]')).click();
      await waitFor(async () => (await ws.nodeIds()).join() === before, "undo of the load");
      assert.equal(await ws.edgeCount(), 0);
    } finally {
      await app.quit();
    }
  },
);

appTest(
  "bad flow files are refused with the alert and the canvas stays as it was",
  async (app) => {
    const dir = mkdtempSync(join(tmpdir(), "varqo-files-"));
    const file = (name, text) => {
      writeFileSync(join(dir, name), text);
      return join(dir, name);
    };
    const huge = join(dir, "huge.json");
    execFileSync("truncate", ["-s", "1G", huge]);
    const markup = '<img src=x onerror="document.title=1"><b>Usuarios</b>';

    const ws = steps(app);
    await ws.signIn(); // the group search is for signed-in users
    await ws.openPalette();
    await ws.addFromPalette("url");
    const ids = await ws.nodeIds();
    for (const path of [
      file("notes.json", "estas notas no son JSON"),
      file("list.json", "[1, 2, 3]"),
      file("shape.json", JSON.stringify({ nodes: [{ id: "a", data: {} }] })),
      file(
        "types.json",
        JSON.stringify({
          nodes: [{ id: "a", position: { x: 0, y: 0 }, data: { headers: "x" } }],
        }),
      ),
      huge,
    ]) {
      await ws.loadFlowFile(path);
      assert.equal(await ws.answerDialog(), LOAD_ERROR, path);
      assert.deepEqual(await ws.nodeIds(), ids, path);
    }

    // Markup in a name stays text, on the canvas and in the group search.
    await ws.loadFlowFile(
      file(
        "markup.json",
        JSON.stringify({
          nodes: [
            {
              id: "<i>n</i>",
              type: "url",
              position: { x: 80, y: 80 },
              data: { url: "", title: markup },
            },
          ],
        }),
      ),
    );
    await ws.zoomOut(600, 350, 8);
    await waitFor(async () => (await ws.nodeIds()).join() === "<i>n</i>", "the file with markup");
    const badge = await ws.find(".react-flow__node-url span[title]");
    assert.equal(await badge.getAttribute("textContent"), markup);
    await (await ws.byText("Grupos", "button")).click();
    const popover = await ws.find('[role="dialog"][aria-label="Buscar grupo"]');
    assert.match(
      await popover.getAttribute("textContent"),
      /<img src=x onerror="document.title=1"><b>Usuarios<\/b>/,
    );
    const injected = await app.driver.executeScript(
      "return document.querySelectorAll('#root img[src=x], #root b, #root i').length",
    );
    assert.equal(injected, 0);
    assert.notEqual(await app.driver.getTitle(), "1");
  },
  { env: { HOME: freshHome() } },
);

appTest(
  "the history dialog lists a group, restores it and forgets it",
  async (app) => {
    const ws = steps(app);
    const { driver } = app;
    await ws.signIn(); // the history and the group search are for signed-in users
    await ws.buildRequest("http://127.0.0.1:9/pedidos");
    await ws.titleGroup("Pedidos");
    await ws.closePalette();
    const ids = await ws.nodeIds();

    let dialog = await ws.openHistory();
    // The signed-in user's list comes from the cloud, a moment later.
    const entry = await waitFor(() => dialog.findElement(By.css("li")), "the cloud list");
    const shown = await entry.getAttribute("textContent");
    assert.match(shown, /Pedidos/);
    assert.match(shown, /http:\/\/127\.0\.0\.1:9\/pedidos/);
    assert.match(shown, /1 petición(?!es)/);
    assert.equal((await entry.findElements(By.css('[data-testid="method-dot"]'))).length, 1);
    await app.screenshot("history-dialog");
    await (await ws.find('[aria-label="Cerrar"]')).click();

    // Remove the group from the canvas, then bring it back from the history.
    await ws.rightClick("url");
    await (await ws.byText("Eliminar", "button")).click();
    await (await ws.byText("Eliminar todo el grupo", "button")).click();
    await waitFor(async () => (await ws.nodeCount()) === 0, "the group to go");
    dialog = await ws.openHistory();
    await (
      await waitFor(
        () => dialog.findElement(By.xpath(".//button[normalize-space()='Retomar']")),
        "the cloud list",
      )
    ).click();
    await waitFor(async () => (await ws.nodeIds()).join() === ids.join(), "the group to return");
    assert.equal(await ws.edgeCount(), 1);

    // The group search finds it and brings it into view.
    await (await ws.byText("Grupos", "button")).click();
    await (await ws.find('[aria-label="Filtrar grupos"]')).sendKeys("ped");
    await (await ws.byText("Pedidos", "span")).click();
    await waitFor(
      async () =>
        /scale\(1\.5\)/.test(
          await driver.executeScript(
            "return document.querySelector('.react-flow__viewport').style.transform",
          ),
        ),
      "the view to centre on the group",
    );

    dialog = await ws.openHistory();
    await (
      await waitFor(
        () => dialog.findElement(By.xpath(".//button[normalize-space()='Eliminar']")),
        "the cloud list",
      )
    ).click();
    await ws.byText("No hay grupos guardados aún.");
    await (await ws.find('[aria-label="Cerrar"]')).click();
    dialog = await ws.openHistory();
    await waitFor(
      async () => /No hay grupos guardados aún\./.test(await dialog.getAttribute("textContent")),
      "the empty cloud list",
    );
    assert.deepEqual(app.backend.documents("historial"), []);
  },
  { env: { HOME: freshHome() } },
);

appTest(
  "a collection gathers nodes in the sidebar and brings one into view",
  async (app) => {
    const ws = steps(app);
    await ws.enterAsGuest();
    await ws.buildRequest("http://127.0.0.1:9/clientes");
    await ws.titleGroup("Clientes");
    await ws.closePalette();

    const section = await ws.find('section[aria-label="Colecciones"]');
    assert.match(await section.getText(), /Agrupa tus endpoints en colecciones/);
    await (await ws.find('[aria-label="Nueva colección"]')).click();
    assert.equal(await ws.answerDialog("Favoritos"), "Nombre de la colección:");
    await ws.rightClick("url");
    await (await ws.byText("Favoritos", "button")).click();

    const row = await section.findElement(By.css('[role="button"][aria-expanded]'));
    await waitFor(
      async () => (await row.getAttribute("textContent")) === "Favoritos1",
      "the node in the collection",
    );
    // Folding hides the node; opening shows it again.
    await row.click();
    await waitFor(
      async () =>
        (await section.findElements(By.xpath(".//button[normalize-space()='Clientes']"))).length ===
        0,
      "the fold",
    );
    await row.click();
    await (await section.findElement(By.xpath(".//button[normalize-space()='Clientes']"))).click();
    const panel = await app.driver.wait(
      async () => (await app.driver.findElements(By.css('aside[aria-label="Inspector"]')))[0],
      10000,
    );
    await waitFor(
      async () =>
        (await panel
          .findElement(By.css('input[placeholder="e.g. Obtener usuario"]'))
          .getAttribute("value")) === "Clientes",
      "the collected node in the side panel",
    );
    await app.screenshot("collections");
  },
  { env: { HOME: freshHome() } },
);

appTest(
  "with local storage full an edit still lands and the user is told",
  async (app) => {
    const ws = steps(app);
    const { driver } = app;
    await ws.enterAsGuest();
    await ws.openPalette();
    await ws.addFromPalette("url");
    // Fill the store to its last character, the way answers kept in the history would.
    const left = await driver.executeScript(`
      let size = 1 << 20, n = 0;
      while (size >= 1) {
        try { localStorage.setItem("filler-" + n, "x".repeat(size)); n++; }
        catch { size >>= 1; }
      }
      return n;`);
    assert.ok(left > 0);
    const panel = await ws.select("url");
    const title = await panel.findElement(By.css('input[placeholder="e.g. Obtener usuario"]'));
    await title.sendKeys("Grupo con historial lleno");
    await waitFor(
      async () =>
        (await (await ws.node("url")).getAttribute("textContent")).includes(
          "Grupo con historial lleno",
        ),
      "the title on the node",
    );
    // The history is written after a pause in typing.
    const notice = await driver.wait(until.elementLocated(By.css('[role="alert"]')), 10000);
    assert.match(await notice.getText(), /el almacenamiento local está lleno/);
    assert.equal(await title.getAttribute("value"), "Grupo con historial lleno");
    await app.screenshot("full-store");
    await (await ws.find('[aria-label="Cerrar aviso"]')).click();
    assert.equal((await driver.findElements(By.css('[role="alert"]'))).length, 0);
  },
  { env: { HOME: freshHome() } },
);
