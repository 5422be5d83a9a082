// The page's own dialogs on the real app, signed in (the mock manager is for
// accounts): the close guard answered from the keyboard leaves nothing
// pressed behind it, a notice never covers the buttons of "Nueva API de
// prueba", a second "Probar" lands clear of the first, and the sign-up form
// checks in Spanish on an English desktop.
import assert from "node:assert/strict";
import { mkdtempSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import {
  appTest,
  By,
  closeLikeWindowManager,
  freePort,
  sleep,
  until,
  waitFor,
} from "./harness.mjs";
import { steps } from "./steps.mjs";

/** Whether something listens on the port. */
const listening = (port) =>
  fetch(`http://127.0.0.1:${port}/__history`).then(
    () => true,
    () => false,
  );

const ended = (pid) => () => {
  try {
    process.kill(pid, 0);
    return false;
  } catch {
    return true;
  }
};

const press = (driver, key) => driver.actions().sendKeys(key).perform();
const focusedId = (driver) => driver.executeScript("return document.activeElement.id");

appTest(
  "the close guard answered from the keyboard presses nothing behind it",
  async (app, { downloads }) => {
    const { driver } = app;
    const { app: pid } = app.processes();
    const user = steps(app);
    await user.signIn();
    await user.openMockManager();
    const port = await freePort();
    await user.createMockApi("Usuarios", port);
    await user.mockAction("Iniciar");
    await user.mockState("Activo");

    // "Exportar" has the keyboard's focus, as after a Tab to it: Enter there would save a file.
    const exportButton = await user.find('main button[title="Exportar"]');
    await driver.executeScript("arguments[0].focus()", exportButton);

    closeLikeWindowManager();
    const guard = await driver.wait(until.elementLocated(By.id("varqo-close-guard")), 10000);
    await waitFor(async () => (await focusedId(driver)) === "ch-stop", "the focus in the guard");
    // Tab goes round the guard's three choices only.
    const visited = [];
    for (let i = 0; i < 4; i++) {
      await press(driver, Key.TAB);
      visited.push(await focusedId(driver));
    }
    assert.deepEqual(visited, ["ch-keep", "ch-cancel", "ch-stop", "ch-keep"]);

    // Escape cancels: the window stays, the focus is back on "Exportar", nothing saved.
    await press(driver, Key.ESCAPE);
    await driver.wait(until.stalenessOf(guard), 10000);
    assert.equal(
      await driver.executeScript("return document.activeElement === arguments[0]", exportButton),
      true,
    );
    await sleep(500);
    assert.deepEqual(readdirSync(downloads), []);

    // Enter takes the guard's default: the servers stop and the window closes.
    closeLikeWindowManager();
    await driver.wait(until.elementLocated(By.id("varqo-close-guard")), 10000);
    await waitFor(async () => (await focusedId(driver)) === "ch-stop", "the focus in the guard");
    await press(driver, Key.ENTER).catch(() => {});
    await waitFor(ended(pid), "the app to end");
    assert.equal(await listening(port), false);
    assert.deepEqual(readdirSync(downloads), []);
  },
  {
    timeout: 150000,
    fakes: { downloads: () => mkdtempSync(join(tmpdir(), "varqo-guard-downloads-")) },
    launch: ({ downloads }) => ({ env: { VARQO_DOWNLOAD_DIR: downloads } }),
  },
);

appTest(
  "a notice open while Nueva API is used covers none of its buttons",
  async (app) => {
    const { driver } = app;
    const user = steps(app);
    await user.signIn();
    // The window at its smallest, where the dialog takes most of the height.
    await driver.manage().window().setRect({ width: 1000, height: 650 });
    await user.openPalette();
    await user.addFromPalette("url");
    // A full store: naming the group brings up the storage notice.
    await driver.executeScript(`
      let size = 1 << 20, n = 0;
      while (size >= 1) {
        try { localStorage.setItem("filler-" + n, "x".repeat(size)); n++; }
        catch { size >>= 1; }
      }`);
    await user.titleGroup("Grupo con historial lleno");
    const notice = await driver.wait(until.elementLocated(By.css('[role="alert"]')), 10000);
    assert.match(await notice.getText(), /almacenamiento local está lleno/);

    await user.closePalette();
    await user.openMockManager();
    await (await user.byText("Nueva API", "button")).click();
    const dialog = await user.dialog("Nueva API de prueba");
    for (const theme of ["light", "dark"]) {
      // Every button of the foot is what a click at its middle reaches.
      const hits = await driver.executeScript(
        `
        const dialog = arguments[0];
        return ["Cancelar", "Crear sin registros", "Crear API"].map((label) => {
          const button = [...dialog.querySelectorAll("button")].find((b) => b.textContent.trim() === label);
          const r = button.getBoundingClientRect();
          const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
          return [label, button.contains(hit)];
        });`,
        dialog,
      );
      assert.deepEqual(hits, [
        ["Cancelar", true],
        ["Crear sin registros", true],
        ["Crear API", true],
      ]);
      const apart = await driver.executeScript(
        `const a = arguments[0].getBoundingClientRect(), b = arguments[1].getBoundingClientRect();
         return a.bottom <= b.top || b.bottom <= a.top || a.right <= b.left || b.right <= a.left;`,
        dialog,
        notice,
      );
      assert.equal(apart, true, "the notice overlaps the dialog");
      await app.screenshot(`nueva-api-with-notice-${theme}`);
      if (theme === "light")
        await driver.executeScript("document.documentElement.classList.add('dark')");
    }
    await driver.executeScript("document.documentElement.classList.remove('dark')");

    // The dialog is used as it is: a template, a port, "Crear API".
    await dialog
      .findElement(By.css('input[placeholder="34512"]'))
      .sendKeys(String(await freePort()));
    await (await dialog.findElement(By.xpath(".//button[normalize-space()='Usuarios']"))).click();
    await (await dialog.findElement(By.xpath(".//button[normalize-space()='Crear API']"))).click();
    await driver.wait(until.stalenessOf(dialog), 10000);
    await user.byText("API Usuarios", "button[@role='tab']//span");
    // The notice is still there to read and close.
    await (await user.find('[aria-label="Cerrar aviso"]')).click();
  },
  { timeout: 150000 },
);

appTest(
  "a second Probar lands clear of the first, in view",
  async (app) => {
    const { driver } = app;
    const user = steps(app);
    await user.signIn();
    await user.openMockManager();
    await user.createMockApi("Usuarios", await freePort());
    await user.mockAction("Iniciar");
    await user.mockState("Activo");
    await user.mockAction("Probar");
    await waitFor(async () => (await user.nodeCount()) === 2, "the first pair");
    await user.openMockManager();
    await (await user.byText("API Usuarios", "span")).click();
    await user.mockAction("Probar");
    await waitFor(async () => (await user.nodeCount()) === 4, "the second pair");
    await user.settle();
    const boxes = await driver.executeScript(`
      const pane = document.querySelector(".react-flow__pane").getBoundingClientRect();
      return [...document.querySelectorAll(".react-flow__node")].map((n) => {
        const r = n.getBoundingClientRect();
        return { id: n.dataset.id, left: r.left, right: r.right, top: r.top, bottom: r.bottom,
                 inView: r.left >= pane.left && r.right <= pane.right && r.top >= pane.top && r.bottom <= pane.bottom };
      });`);
    for (const [i, a] of boxes.entries())
      for (const b of boxes.slice(i + 1))
        assert.ok(
          a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top,
          `${a.id} overlaps ${b.id}`,
        );
    // The pair just added is wholly in view.
    assert.deepEqual(
      boxes.slice(2).map((b) => b.inView),
      [true, true],
    );
    await app.screenshot("probar-twice");
  },
  { timeout: 150000 },
);

appTest(
  "the sign-up form checks in Spanish on an English desktop",
  async (app) => {
    const { driver } = app;
    const user = steps(app);
    await app.ready();
    await (await user.byText("Saltar", "button")).click();
    await (await user.byText("Crear Cuenta", "button")).click();
    const email = await driver.wait(until.elementLocated(By.id("login-email")), 10000);
    const password = await user.find("#login-password");
    const message = (field) => field.getAttribute("validationMessage");
    const submit = () => user.find("form button[type='submit']").then((b) => b.click());

    await submit();
    assert.equal(await message(email), "Completá este campo.");
    await email.sendKeys("ana");
    await submit();
    assert.equal(await message(email), "Ingresá una dirección de correo electrónico válida.");
    await app.screenshot("sign-up-check-email");
    await email.sendKeys("@example.com");
    await password.sendKeys("abc");
    await submit();
    assert.equal(await message(password), "Usá al menos 8 caracteres (ahora hay 3).");
    await app.screenshot("sign-up-check-password");
    // Nothing was sent: the sign-up screen is still there.
    assert.equal((await driver.findElements(By.id("login-email"))).length, 1);
  },
  { env: { LANG: "en_US.UTF-8", LANGUAGE: "en_US", LC_ALL: "" } },
);
