// Whose data is where, on the real app against the fake backend: one home
// shared by two accounts and a guest, one account on two homes, a guest who
// signs in from a locked feature, copies made while the backend is away, and
// documents another user planted.
import assert from "node:assert/strict";
import { test } from "node:test";
import { appTest, By, fakeBackend, launchApp, until, waitFor } from "./harness.mjs";
import { mockApiRecord as mockApi, steps } from "./steps.mjs";

const password = "clave-segura";

const NADIA_API = "0a1b2c3d-1111-4aaa-8bbb-000000000001";
const SHARED_API = "0a1b2c3d-2222-4aaa-8bbb-000000000002";

const cloudApis = (backend, userId) => backend.documents("mock_apis", userId).map((d) => d.apiId);

/** Local storage keys that hold an account's records (or say whose they are). */
const ACCOUNT_KEYS =
  /^varqo-(mock-apis|running-servers|history|collections|github-|cloud-known|owner|pending-sign-out)/;

/** Keys of the page's local storage that hold records. */
const storedKeys = (driver) =>
  driver.executeScript("return Object.keys(localStorage).filter((k) => k.startsWith('varqo-'))");

/** The names in the mock manager's list. */
const listedApis = (driver) =>
  driver.executeScript(
    `return [...document.querySelectorAll('[aria-label="Lista de APIs"] span')].map((s) => s.textContent)`,
  );

/** A sidebar entry behind the gate (for a guest) or the entry itself. */
const gated = (driver, label) =>
  driver.wait(
    until.elementLocated(
      By.xpath(
        `//*[@data-testid='sign-in-gate'][.//button[normalize-space()='${label}']] | //nav//button[normalize-space()='${label}'][not(ancestor::*[@data-testid='sign-in-gate'])]`,
      ),
    ),
    10000,
  );

appTest(
  "one home, two accounts: nothing of the first reaches the guest or the second",
  async (app) => {
    const { driver, backend } = app;
    const nadia = backend.addUser({ email: "nadia@example.com", password, name: "Nadia" });
    const ana = backend.addUser({ email: "ana@example.com", password, name: "Ana" });
    const user = steps(app);
    await user.signIn({ email: "nadia@example.com", password });
    // Nadia's work: a node with her token, a mock API, a private repository.
    await user.openPalette();
    await user.addFromPalette("url");
    await user
      .find('.react-flow__node-url input[aria-label="URL"]')
      .sendKeys("https://api.example.com/?token=nadia-secreto");
    await user.closePalette();
    await driver.executeScript(
      `localStorage.setItem("varqo-mock-apis", JSON.stringify([arguments[0]]));
       localStorage.setItem("varqo-github-repos", JSON.stringify([{ id: "repo-1", name: "nadia/privado",
         url: "https://github.com/nadia/privado", endpoints: [] }]));`,
      mockApi(NADIA_API, "Pedidos de Nadia"),
    );
    await user.openMockManager();
    await user.byText("Pedidos de Nadia", "span");
    await waitFor(() => cloudApis(backend, nadia.$id).includes(NADIA_API), "Nadia's cloud copy");
    // The manager's own close button, beside its heading.
    await (
      await driver.findElement(
        By.xpath(
          "//h2[normalize-space()='APIs de prueba']/following-sibling::button[@aria-label='Cerrar']",
        ),
      )
    ).click();

    await user.signOut();
    await waitFor(
      async () => (await storedKeys(driver)).every((k) => !ACCOUNT_KEYS.test(k)),
      "the account's records to leave: " + JSON.stringify(await storedKeys(driver)),
    );
    await (await user.byText("Entrar como invitado", "button")).click();
    await user.byText("Get Started", "h2");
    // Undo brings nothing of Nadia back.
    await user.press("z");
    await driver.sleep(300);
    assert.equal(await user.nodeCount(), 0);
    await (await user.byText("Desde GitHub", "button")).click();
    await driver.sleep(500);
    assert.ok(!(await app.text()).includes("nadia/privado"), "the guest sees Nadia's repository");
    await app.screenshot("guest-after-sign-out-light");

    // Ana signs in from the gate: nothing of Nadia is shown to her or copied to her account.
    await (await gated(driver, "Generar API")).click();
    await (await user.byText("Iniciar sesión", "button")).click();
    await user.signInHere({ email: "ana@example.com", password });
    await user.openMockManager();
    await driver.sleep(1000);
    assert.ok(!(await listedApis(driver)).includes("Pedidos de Nadia"));
    assert.deepEqual(cloudApis(backend, ana.$id), []);
    assert.deepEqual(cloudApis(backend, nadia.$id), [NADIA_API]);
    assert.ok(!app.stderr().includes("nadia-secreto"));
  },
  { timeout: 180000 },
);

test(
  "one account, two homes: a mock API deleted on one is gone on both after reopening",
  { timeout: 240000 },
  async () => {
    const backend = await fakeBackend();
    const ana = backend.addUser({ email: "ana@example.com", password, name: "Ana" });
    const open = async (home, body) => {
      const app = await launchApp({ backend, home });
      try {
        await body(app, steps(app));
      } finally {
        await app.quit();
      }
      return app.home;
    };
    try {
      const first = await open(undefined, async (app, user) => {
        await user.signIn({ email: "ana@example.com", password });
        await app.driver.executeScript(
          `localStorage.setItem("varqo-mock-apis", JSON.stringify([arguments[0]]))`,
          mockApi(SHARED_API, "Compartida"),
        );
        await user.openMockManager();
        await waitFor(() => cloudApis(backend, ana.$id).includes(SHARED_API), "the cloud copy");
      });
      const second = await open(undefined, async (_app, user) => {
        await user.signIn({ email: "ana@example.com", password });
        await user.openMockManager();
        await user.byText("Compartida", "span");
      });
      await open(first, async (app, user) => {
        await app.ready();
        await user.openMockManager();
        await (await user.byText("Compartida", "span")).click();
        await (await user.find('main [aria-label="Eliminar"]')).click();
        const dialog = await user.dialog("Eliminar API");
        await (
          await dialog.findElement(By.xpath(".//button[normalize-space()='Eliminar']"))
        ).click();
        await waitFor(() => !cloudApis(backend, ana.$id).includes(SHARED_API), "the cloud delete");
        // The list is written after a pause in its changes (or as the window
        // closes, which the driver's quit does not go through).
        await waitFor(
          async () =>
            !(
              await app.driver.executeScript("return localStorage.getItem('varqo-mock-apis')")
            ).includes(SHARED_API),
          "the local delete",
        );
      });
      for (const home of [second, first])
        await open(home, async (app, user) => {
          await app.ready();
          await user.openMockManager();
          await app.driver.sleep(1500);
          assert.deepEqual(await listedApis(app.driver), []);
          assert.deepEqual(cloudApis(backend, ana.$id), []);
        });
    } finally {
      await backend.close();
    }
  },
);

appTest("a guest who signs in from a locked feature keeps the canvas and its undo", async (app) => {
  const { driver, backend } = app;
  const user = steps(app);
  backend.addUser({ email: "ana@example.com", password, name: "Ana" });
  await user.enterAsGuest();
  await user.openPalette();
  await user.addFromPalette("url");
  await user.addFromPalette("get");
  await user.closePalette();
  assert.equal(await user.nodeCount(), 2);

  await (await gated(driver, "Historial")).click();
  await (await user.byText("Iniciar sesión", "button")).click();
  await user.signInHere({ email: "ana@example.com", password });
  await waitFor(async () => (await user.nodeCount()) === 2, "the two nodes back");
  assert.equal((await driver.findElements(By.css('[data-testid="sign-in-gate"]'))).length, 0);
  // The undo steps came along: the last node added goes.
  await user.press("z");
  await waitFor(async () => (await user.nodeCount()) === 1, "undo to take the last node");
  await app.screenshot("gate-sign-in-kept-light");
});

test(
  "an edit made while the backend is away reaches the cloud once it answers, even after a restart",
  { timeout: 180000 },
  async () => {
    const backend = await fakeBackend();
    const ana = backend.addUser({ email: "ana@example.com", password, name: "Ana" });
    const titles = () => backend.documents("historial", ana.$id).map((d) => d.title);
    const first = await launchApp({ backend });
    try {
      const user = steps(first);
      await user.signIn({ email: "ana@example.com", password });
      await user.buildTitledGroup("Pedidos");
      await waitFor(() => titles().includes("Pedidos"), "the first copy");

      backend.setDown(true);
      await user.titleGroup("-v2");
      const notice = await waitFor(async () => {
        const found = await first.driver.findElements(
          By.xpath("//*[@role='status'][contains(., 'nube')]"),
        );
        return found[0];
      }, "the notice of the waiting copy");
      assert.match(await notice.getText(), /copia a la nube espera al servidor de cuentas/);
      await first.screenshot("cloud-copy-waiting-light");
      await user.toggleTheme();
      await first.screenshot("cloud-copy-waiting-dark");
      await user.toggleTheme();
    } finally {
      await first.quit();
    }
    assert.ok(!titles().includes("Pedidos-v2"));

    backend.setDown(false);
    const second = await launchApp({ backend, home: first.home });
    try {
      await second.ready();
      await waitFor(() => titles().includes("Pedidos-v2"), "the edit to arrive", 20000);
      assert.deepEqual(titles(), ["Pedidos-v2"]);
    } finally {
      await second.quit();
      await backend.close();
    }
  },
);

appTest("documents another user planted under this user's id are never shown", async (app) => {
  const { driver, backend } = app;
  const user = steps(app);
  const ana = backend.addUser({ email: "ana@example.com", password, name: "Ana" });
  const mallory = backend.addUser({ email: "mallory@example.com", password, name: "Mallory" });
  const planted = [`read("any")`, `update("user:${mallory.$id}")`, `delete("user:${mallory.$id}")`];
  backend.addDocument(
    "historial",
    {
      userId: ana.$id,
      entryId: "g-trampa",
      title: "Trampa",
      timestamp: Date.now(),
      data: JSON.stringify({ title: "Trampa", nodes: [], edges: [] }),
    },
    mallory.$id,
    planted,
  );
  backend.addDocument(
    "mock_apis",
    { userId: ana.$id, apiId: SHARED_API, config: JSON.stringify(mockApi(SHARED_API, "Trampa")) },
    mallory.$id,
    planted,
  );
  await user.signIn({ email: "ana@example.com", password });
  const history = await user.openHistory();
  await user.byText("No hay grupos guardados aún.");
  assert.ok(!(await history.getText()).includes("Trampa"));
  await (await history.findElement(By.css('[aria-label="Cerrar"]'))).click();
  await user.openMockManager();
  await driver.sleep(1000);
  assert.deepEqual(await listedApis(driver), []);
});
