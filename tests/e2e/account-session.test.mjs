// An account's session on the real app against the fake backend: a start
// that cannot reach the backend keeps the account signed in offline, a
// session ended elsewhere ends the account here without losing what had not
// gone, unsent changes win over the cloud's list, sign-out keeps the last
// edit, and a crash after sign-out never brings the previous canvas back.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  appTest,
  By,
  displayPixels,
  fakeBackend,
  launchApp,
  savePng,
  secretToolLookup,
  sleep,
  waitFor,
} from "./harness.mjs";
import { mockApiRecord as mockApi, steps } from "./steps.mjs";

const password = "clave-segura";
const API_1 = "0a1b2c3d-3333-4aaa-8bbb-000000000001";
const API_2 = "0a1b2c3d-3333-4aaa-8bbb-000000000002";

const titles = (backend, userId) => backend.documents("historial", userId).map((d) => d.title);

const statusText = async (driver, part) => {
  const found = await driver.findElements(By.xpath(`//*[@role='status'][contains(., '${part}')]`));
  return found[0] ? found[0].getText() : null;
};

for (const [how, cut] of [
  ["refuses connections", (backend, on) => backend.setDown(on)],
  ["never answers", (backend, on) => backend.setSilent(on)],
]) {
  test(
    `a start whose backend ${how} keeps the account offline; its edit goes later`,
    {
      timeout: 240000,
    },
    async () => {
      const backend = await fakeBackend();
      const ana = backend.addUser({ email: "ana@example.com", password, name: "Ana" });
      const first = await launchApp({ backend });
      try {
        const user = steps(first);
        await user.signIn({ email: "ana@example.com", password });
        await user.buildTitledGroup("Pedidos");
        await waitFor(() => titles(backend, ana.$id).includes("Pedidos"), "the first copy");
      } finally {
        await first.quit();
      }

      cut(backend, true);
      const second = await launchApp({ backend, home: first.home });
      try {
        const { driver } = second;
        const user = steps(second);
        const started = Date.now();
        // The workspace of the account, not the introduction, within the check's limit.
        await user.byText("Get Started", "h2").catch(async () => {
          await second.ready();
          return user.byText("Get Started", "h2");
        });
        assert.ok(Date.now() - started < 20000, `took ${Date.now() - started} ms`);
        await waitFor(() => statusText(driver, "No se puede conectar"), "the offline notice");
        await second.screenshot(`offline-${how}-light`);
        await user.toggleTheme();
        await second.screenshot(`offline-${how}-dark`);
        await user.toggleTheme();
        const history = await user.openHistory();
        await waitFor(
          async () =>
            (await driver.executeScript("return arguments[0].textContent", history)).includes(
              "Pedidos",
            ),
          // A backend that hangs is given up after its calls' limit of 30 s.
          "the local history",
          45000,
        );
        await (await history.findElement(By.css('[aria-label="Cerrar"]'))).click();

        await user.buildTitledGroup("Sin red");
        await sleep(1000);
        cut(backend, false);
        await waitFor(
          () => titles(backend, ana.$id).includes("Sin red"),
          "the edit to arrive",
          90000,
        );
        await waitFor(
          async () => !(await statusText(driver, "No se puede conectar")),
          "the notice to go",
          60000,
        );
      } finally {
        cut(backend, false);
        await second.quit();
        await backend.close();
      }
    },
  );
}

appTest(
  "a session ended elsewhere ends the account here; its unsent copy goes at the next sign-in",
  async (app) => {
    const { driver, backend } = app;
    const ana = backend.addUser({ email: "ana@example.com", password, name: "Ana" });
    const user = steps(app);
    await user.signIn({ email: "ana@example.com", password });
    assert.deepEqual(
      await app.invoke("plugin:credentials|write", {
        name: "varqo-github-token",
        value: "gho_ana",
      }),
      { ok: true, value: null },
    );
    await user.buildTitledGroup("Pedidos");
    await waitFor(() => titles(backend, ana.$id).includes("Pedidos"), "the first copy");

    backend.endSessions(ana.$id);
    await user.titleGroup("-v2");
    await user.byText("Bienvenido de vuelta", "h1");
    assert.match(await statusText(driver, "Tu sesión terminó"), /Iniciá sesión de nuevo/);
    await app.screenshot("session-ended-light");
    await driver.executeScript("document.documentElement.classList.add('dark')");
    await app.screenshot("session-ended-dark");
    await driver.executeScript("document.documentElement.classList.remove('dark')");
    assert.equal(await secretToolLookup("varqo-github-token"), null);
    const stored = await driver.executeScript(
      "return Object.keys(localStorage).filter((k) => /^varqo-(history|owner|mock-apis)/.test(k))",
    );
    assert.deepEqual(stored, []);
    const outbox = await driver.executeScript("return localStorage.getItem('varqo-cloud-outbox')");
    assert.match(outbox, /Pedidos-v2/);
    const tries = backend.answered.length;
    await sleep(3000);
    assert.equal(backend.answered.length, tries, "a 401 is not tried again and again");

    await user.signInHere({ email: "ana@example.com", password });
    await waitFor(() => titles(backend, ana.$id).includes("Pedidos-v2"), "the kept copy");
  },
  { timeout: 180000 },
);

/** Closes the mock manager with its own button, beside its heading. */
const closeManager = async (driver) =>
  (
    await driver.findElement(
      By.xpath(
        "//h2[normalize-space()='APIs de prueba']/following-sibling::button[@aria-label='Cerrar']",
      ),
    )
  ).click();

appTest(
  "an API edited and one deleted offline stay so when the manager opens before the retry",
  async (app) => {
    const { driver, backend } = app;
    const ana = backend.addUser({ email: "ana@example.com", password, name: "Ana" });
    const user = steps(app);
    const cloud = () =>
      Object.fromEntries(
        backend.documents("mock_apis", ana.$id).map((d) => [d.apiId, JSON.parse(d.config).pinned]),
      );
    await user.signIn({ email: "ana@example.com", password });
    await driver.executeScript(
      `localStorage.setItem("varqo-mock-apis", JSON.stringify(arguments[0]))`,
      [mockApi(API_1, "Pedidos"), mockApi(API_2, "Clientes")],
    );
    await user.openMockManager();
    await waitFor(() => Object.keys(cloud()).length === 2, "both cloud copies");
    await closeManager(driver);

    backend.setDown(true);
    await user.openMockManager();
    await (await user.find(`[aria-label="Fijar"]`)).click();
    await (await user.byText("Clientes", "span")).click();
    await (await user.find('main [aria-label="Eliminar"]')).click();
    const dialog = await user.dialog("Eliminar API");
    await (await dialog.findElement(By.xpath(".//button[normalize-space()='Eliminar']"))).click();
    await closeManager(driver);

    // The backend answers again; the manager opens before the copies' next try.
    backend.setDown(false);
    await user.openMockManager();
    await sleep(1500);
    const local = JSON.parse(
      await driver.executeScript("return localStorage.getItem('varqo-mock-apis')"),
    );
    assert.deepEqual(
      local.map((api) => [api.id, api.pinned]),
      [[API_1, true]],
    );
    await waitFor(
      () => JSON.stringify(cloud()) === JSON.stringify({ [API_1]: true }),
      "the cloud to follow: " + JSON.stringify(cloud()),
      60000,
    );
  },
  { timeout: 180000 },
);

appTest(
  "signing out with the backend away keeps the last edit for the next sign-in",
  async (app) => {
    const { backend } = app;
    const ana = backend.addUser({ email: "ana@example.com", password, name: "Ana" });
    const user = steps(app);
    await user.signIn({ email: "ana@example.com", password });
    await user.buildTitledGroup("Pedidos");
    await waitFor(() => titles(backend, ana.$id).includes("Pedidos"), "the first copy");
    backend.setDown(true);
    await user.titleGroup("-último");
    await user.signOut();
    backend.setDown(false);
    await user.signInHere({ email: "ana@example.com", password });
    await waitFor(() => titles(backend, ana.$id).includes("Pedidos-último"), "the last edit");
  },
  { timeout: 180000 },
);

/**
 * Whether the display shows the workspace: its sidebar's right border runs
 * down the window at x = 207, which no other screen draws.
 */
function showsWorkspace({ width, rgb }) {
  let drawn = 0;
  const rows = 400;
  for (let y = 120; y < 120 + rows; y++) {
    const i = (y * width + 207) * 3;
    if (rgb[i] < 245 || rgb[i + 1] < 245 || rgb[i + 2] < 245) drawn++;
  }
  return drawn / rows > 0.9;
}

test(
  "a crash right after signing out never shows the previous account's canvas",
  {
    timeout: 300000,
  },
  async () => {
    const backend = await fakeBackend();
    backend.addUser({ email: "ana@example.com", password, name: "Ana" });
    try {
      for (let round = 0; round < 4; round++) {
        const app = await launchApp({ backend });
        const { app: pid } = app.processes();
        try {
          const user = steps(app);
          await user.signIn({ email: "ana@example.com", password });
          await user.openPalette();
          await user.addFromPalette("url");
          await user.closePalette();
          await sleep(1000);
          assert.ok(showsWorkspace(displayPixels()), "the workspace is recognised on the display");
          // An edit just before: the crash record is about to be rewritten.
          await user.titleGroup(`Ronda ${round}`);
          await user.signOut();
          await sleep(round * 150);
          const { web } = app.processes();
          for (const id of web) process.kill(id, "SIGKILL");
          await waitFor(
            () => app.stderr().includes('The page of window "main" crashed; loading it again'),
            "the crash reported",
          );
          await sleep(4000);
          const after = displayPixels();
          if (showsWorkspace(after)) savePng(`crash-after-sign-out-${round}`, after);
          assert.ok(
            !showsWorkspace(after),
            `round ${round}: the window shows the signed-out account's canvas again`,
          );
        } finally {
          if (pid) process.kill(pid, "SIGTERM");
          await app.quit();
        }
      }
    } finally {
      await backend.close();
    }
  },
);
