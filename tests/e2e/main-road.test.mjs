// The main road on the real app: from the first screen to a request that runs
// against a loopback server, with repeats, undo/redo and the theme.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { By, fakeService, launchApp, until, waitFor } from "./harness.mjs";

/** Helpers that speak the user's language over one running app. */
function workspace(app) {
  const { driver } = app;
  const find = (css) => driver.findElement(By.css(css));
  const byText = (text, tag = "*") =>
    driver.wait(until.elementLocated(By.xpath(`//${tag}[normalize-space()='${text}']`)), 10000);
  const node = (type) => find(`.react-flow__node-${type}`);
  return {
    find,
    byText,
    node,
    async enterAsGuest() {
      await app.ready();
      await (await byText("Saltar", "button")).click();
      await (await byText("Entrar como invitado", "button")).click();
      await byText("Get Started", "h2");
    },
    async addFromPalette(type) {
      await find(`[data-testid="palette-${type}"]`).click();
    },
    async connect(fromType, toType) {
      const from = await find(`.react-flow__node-${fromType} .react-flow__handle.source`);
      const to = await find(`.react-flow__node-${toType} .react-flow__handle.target`);
      await driver
        .actions({ async: true })
        .move({ origin: from })
        .press()
        .move({ origin: from, x: 30, y: 10, duration: 100 })
        .move({ origin: to, duration: 200 })
        .release()
        .perform();
    },
    /**
     * Zooms the canvas out with the real mouse wheel at a point of the window
     * (the window sits at the screen's origin under Xvfb).
     */
    async zoomOut(x, y, steps) {
      execFileSync("xdotool", [
        "mousemove",
        String(x),
        String(y),
        "click",
        "--repeat",
        String(steps),
        "--delay",
        "40",
        "5",
      ]);
      await driver.sleep(500);
    },
    edgeCount: async () => (await driver.findElements(By.css(".react-flow__edge"))).length,
    nodeCount: async () => (await driver.findElements(By.css(".react-flow__node"))).length,
    async press(...keys) {
      await driver
        .actions()
        .keyDown(Key.CONTROL)
        .sendKeys(...keys)
        .keyUp(Key.CONTROL)
        .perform();
    },
    isDark: () =>
      driver.executeScript("return document.documentElement.classList.contains('dark')"),
  };
}

test(
  "a guest builds, connects and runs a request; repeats, undo/redo and theme",
  { timeout: 180000 },
  async () => {
    let served = 0;
    const server = await fakeService({
      "/users": (_req, res) => {
        served++;
        res.writeHead(200, { "content-type": "application/json", "x-served": String(served) });
        res.end(JSON.stringify({ id: 1, served }));
      },
    });
    let app = await launchApp();
    try {
      const ws = workspace(app);
      const { driver } = app;
      await ws.enterAsGuest();

      await (await ws.byText("Hacer peticiones", "button")).click();
      await ws.addFromPalette("url");
      await ws.addFromPalette("get");
      assert.equal(await ws.nodeCount(), 2);
      // The view fits the first nodes at a high zoom; step back, then lay them
      // out side by side so both handles are in reach.
      await ws.zoomOut(600, 350, 8);
      await (await ws.find('[aria-label="Auto-layout nodos"]')).click();
      await ws.connect("url", "method");
      await waitFor(async () => (await ws.edgeCount()) === 1, "the edge");

      const urlInput = await ws.find('.react-flow__node-url input[aria-label="URL"]');
      await urlInput.sendKeys(`${server.url}/users`);
      await (
        await ws.node("method")
      )
        .findElement(By.xpath(".//button[contains(., 'Ejecutar')]"))
        .click();
      await waitFor(() => served === 1, "the request to reach the loopback server");

      // The response shows in the side panel of the request node.
      await (
        await ws.node("method")
      )
        .findElement(By.css("[data-testid='request-node'] span"))
        .click();
      const panel = await driver.wait(
        until.elementLocated(By.css('aside[aria-label="Inspector"]')),
        10000,
      );
      const status = await driver.wait(
        until.elementLocated(By.css('aside [data-testid="status-bar"]')),
        10000,
      );
      assert.match(await status.getAttribute("textContent"), /200\s*OK\s*\d+ms/);
      const summary = await panel.findElement(By.xpath(".//summary[starts-with(., 'Headers (')]"));
      await driver.executeScript("arguments[0].scrollIntoView()", summary);
      await summary.click();
      const shown = await panel.getAttribute("textContent");
      assert.match(shown, /x-served:\s*1/i);
      assert.match(shown, /"served":1/);

      // Repeat three times: three results and their diff.
      const repeat = await panel.findElement(By.css('input[aria-label="Repetir"]'));
      await driver.executeScript("arguments[0].scrollIntoView()", repeat);
      await repeat.click();
      await repeat.sendKeys(Key.END, Key.BACK_SPACE, Key.BACK_SPACE, "3");
      assert.equal(await repeat.getAttribute("value"), "3");
      await (
        await ws.node("method")
      )
        .findElement(By.xpath(".//button[contains(., 'Ejecutar')]"))
        .click();
      await waitFor(() => served === 4, "three more requests");
      await ws.byText("Respuestas (3)", "h3");
      assert.equal(
        (await panel.findElements(By.css('section[aria-label^="Resultado"]'))).length,
        3,
      );
      await (await ws.byText("Diff", "button")).click();
      await panel.findElement(By.css('[aria-label="Izquierda"]'));
      await panel.findElement(By.css('[aria-label="Derecha"]'));
      await app.screenshot("main-road");

      // Undo and redo from the keyboard and from the top bar (the connection, then the layout).
      await (await ws.find('[aria-label="Cerrar"]')).click();
      await ws.press("z");
      await waitFor(async () => (await ws.edgeCount()) === 0, "undo to remove the edge");
      await ws.press("y");
      await waitFor(async () => (await ws.edgeCount()) === 1, "redo to restore the edge");
      await (await ws.find('[aria-label="Deshacer (Ctrl+Z)"]')).click();
      await waitFor(async () => (await ws.edgeCount()) === 0, "top-bar undo");
      await (await ws.find('[aria-label="Rehacer (Ctrl+Shift+Z)"]')).click();
      await waitFor(async () => (await ws.edgeCount()) === 1, "top-bar redo");

      // The theme chosen survives a restart (whatever an earlier run left).
      const before = await ws.isDark();
      await (await ws.find('[aria-label="Alternar tema"]')).click();
      assert.equal(await ws.isDark(), !before);
      await app.quit();
      app = await launchApp();
      const again = workspace(app);
      await again.enterAsGuest();
      assert.equal(await again.isDark(), !before);
      await app.screenshot("main-road-theme");
    } catch (error) {
      await app.screenshot("main-road-failure").catch(() => {});
      throw error;
    } finally {
      await app.quit();
      await server.close();
    }
  },
);
