// Closing the window right after typing loses nothing: the group history,
// written after a pause in typing, is written at once when the window is
// asked to close, and is there at the next start. A close asked for while
// the page's dialogs keep coming is not lost either.
import assert from "node:assert/strict";
import { test } from "node:test";
import { createServer } from "node:net";
import {
  accessibleDialogs,
  accessibleEnv,
  appTest,
  By,
  closeLikeWindowManager,
  dialogKeys,
  dialogWindow,
  displayShot,
  freePort,
  launchApp,
  shownDialog,
  sleep,
  until,
  waitFor,
} from "./harness.mjs";
import { steps } from "./steps.mjs";

test(
  "a group title typed just before the window closes is in the history at the next start",
  {
    timeout: 120000,
  },
  async () => {
    const app = await launchApp();
    const { app: pid } = app.processes();
    try {
      const user = steps(app);
      await user.enterAsGuest();
      await user.openPalette();
      await user.addFromPalette("url");
      await user.select("url");
      const title = await app.driver.findElement(
        By.css('aside[aria-label="Inspector"] input[placeholder="e.g. Obtener usuario"]'),
      );
      // The focus stays in the field: only the close request writes the last keystrokes.
      await title.sendKeys("Pedidos de la tienda");
      closeLikeWindowManager();
      await waitFor(() => {
        try {
          process.kill(pid, 0);
          return false;
        } catch {
          return true;
        }
      }, "the app to end");
    } finally {
      await app.quit();
    }

    const again = await launchApp({ home: app.home });
    try {
      await again.ready();
      const stored = await again.driver.executeScript(
        "return JSON.parse(localStorage.getItem('varqo-history') ?? '[]').map((e) => e.title)",
      );
      assert.deepEqual(stored, ["Pedidos de la tienda"]);
    } finally {
      await again.quit();
    }
  },
);

const ended = (pid) => {
  try {
    process.kill(pid, 0);
    return false;
  } catch {
    return true;
  }
};

// Waits for the process to end; answers the dialogs seen meanwhile.
async function dialogsUntilEnd(pid) {
  const seen = new Set();
  await waitFor(
    () => {
      const shown = shownDialog();
      if (shown) seen.add(shown);
      return ended(pid);
    },
    "the app to end",
    20000,
  );
  return [...seen];
}

appTest(
  "a close asked for while alerts keep coming closes the window once the shown one is answered",
  async (app) => {
    const { app: pid } = app.processes();
    await app.ready();
    await waitFor(
      () =>
        app.driver.executeScript(
          "return typeof window.__VARQO_ON_CLOSE_REQUESTED__ === 'function'",
        ),
      "the close guard",
    );
    // Each answer brings the next alert, without end.
    await app.driver.executeScript(`
      let n = 0;
      const next = () => { n += 1; window.alert("Aviso " + n); setTimeout(next, 0); };
      setTimeout(next, 0);`);
    const first = await dialogWindow();
    closeLikeWindowManager();
    await sleep(500);
    assert.equal(ended(pid), false, "the shown alert is answered first");
    assert.equal(shownDialog(), first);
    dialogKeys(first, "Return");
    assert.deepEqual(await dialogsUntilEnd(pid), [], "no alert after the answered one");
  },
  { timeout: 120000 },
);

/** Two ports another program holds, until it is closed. */
async function takenPorts() {
  const holders = [];
  for (let i = 0; i < 2; i++) {
    const holder = createServer();
    await new Promise((r) => holder.listen(0, "127.0.0.1", r));
    holders.push(holder);
  }
  return {
    ports: holders.map((h) => h.address().port),
    close: () => holders.forEach((holder) => holder.close()),
  };
}

// Recorded servers that cannot start again are told in one message; a close
// asked for while it is shown goes to the close guard once it is answered,
// since one server did start again.
appTest(
  "the restore's failures come as one message, and a close asked for meanwhile reaches the close guard",
  async (app, { taken }) => {
    const [taken1, taken2] = taken.ports;
    const free = await freePort();
    const apis = [
      ["a", "Usuarios", taken1],
      ["b", "Pedidos", free],
      ["c", "Facturas", taken2],
    ].map(([id, name, port]) => ({ id, name, port, methods: ["GET"], path: id, running: true }));
    const { app: pid } = app.processes();
    const user = steps(app);
    await user.signIn();
    await app.driver.executeScript(
      `localStorage.setItem("varqo-mock-apis", arguments[0]);
       localStorage.setItem("varqo-running-servers", arguments[1]);`,
      JSON.stringify(apis),
      JSON.stringify(apis.map((a) => ({ id: "mock_1", apiId: a.id, name: a.name, port: a.port }))),
    );
    // The driver answers nothing while an alert is up: the mock manager is
    // opened by hand, and its restore's message read from the display.
    await (await user.byText("Generar API", "button")).click();
    const message = await dialogWindow();
    // Every start has answered by the time the message shows.
    await waitFor(async () => (await fetch(`http://127.0.0.1:${free}/__history`)).ok, "Pedidos");
    const [shown, ...more] = accessibleDialogs();
    assert.deepEqual(more, []);
    assert.equal(shown.texts[0].split("\n")[0], "No se pudieron restaurar todos los servidores:");
    assert.match(
      shown.texts[0],
      new RegExp(`• Usuarios — Error al iniciar: No se pudo iniciar el servidor: `),
    );
    assert.match(shown.texts[0], /• Facturas — Error al iniciar: /);
    assert.doesNotMatch(shown.texts[0], /Pedidos/);
    await displayShot("restore-failures-message");

    closeLikeWindowManager();
    await sleep(300);
    dialogKeys(message, "Return");
    const guard = await app.driver.wait(until.elementLocated(By.id("varqo-close-guard")), 10000);
    assert.match(await guard.getText(), new RegExp(`Pedidos → http://localhost:${free}`));
    assert.equal(shownDialog(), undefined);
    await displayShot("restore-failures-close-guard");
    await (await guard.findElement(By.id("ch-stop"))).click().catch(() => {});
    await waitFor(() => ended(pid), "the app to end");
    await assert.rejects(fetch(`http://127.0.0.1:${free}/__history`));
  },
  { timeout: 120000, env: accessibleEnv, fakes: { taken: takenPorts } },
);
