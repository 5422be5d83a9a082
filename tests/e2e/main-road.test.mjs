// The main road on the real app: from the first screen to a request that runs
// against a loopback server, with repeats, undo/redo and the theme.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { By, fakeService, launchApp, waitFor } from "./harness.mjs";
import { steps } from "./steps.mjs";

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
      const ws = steps(app);
      const { driver } = app;
      await ws.enterAsGuest();

      await ws.buildRequest(`${server.url}/users`);
      assert.equal(await ws.nodeCount(), 2);
      await ws.run();
      await waitFor(() => served === 1, "the request to reach the loopback server");

      // The response shows in the side panel of the request node.
      const panel = await ws.select("method");
      const [answer] = await waitFor(async () => {
        const shown = await ws.answers();
        return shown.length > 0 && shown;
      }, "the answer in the panel");
      assert.match(answer, /200\s*OK\s*\d+ms/);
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
      await ws.run();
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
      await ws.toggleTheme();
      assert.equal(await ws.isDark(), !before);
      await app.quit();
      app = await launchApp({ home: app.home });
      const again = steps(app);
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
