// Accounts on the real app against the fake backend: the gate a guest meets,
// e-mail sign-in, its failure with the backend gone, and a session that
// outlives the app.
import assert from "node:assert/strict";
import { test } from "node:test";
import { appTest, By, fakeBackend, launchApp, until, waitFor } from "./harness.mjs";
import { steps } from "./steps.mjs";

/** A sidebar entry: for a guest its gate takes the click, for a user the entry itself. */
const entry = (driver, label) =>
  driver.wait(
    until.elementLocated(
      By.xpath(
        `//*[@data-testid='sign-in-gate'][.//button[normalize-space()='${label}']] | //nav//button[normalize-space()='${label}'][not(ancestor::*[@data-testid='sign-in-gate'])]`,
      ),
    ),
    10000,
  );

/** The gate's dialog once its text shows: it fades in, and a fading element reads empty. */
async function dialog(driver) {
  const found = await driver.wait(
    until.elementLocated(By.css('[role="dialog"][aria-label="Función bloqueada"]')),
    10000,
  );
  await driver.wait(async () => (await found.getText()).trim() !== "", 5000);
  return found;
}

appTest("a guest meets the gate on the history and the mock APIs", async (app) => {
  const { driver } = app;
  const user = steps(app);
  await user.enterAsGuest();

  await (await entry(driver, "Historial")).click();
  const gate = await dialog(driver);
  await driver.sleep(500); // the card's fade-in
  assert.match(await gate.getText(), /Función bloqueada\s*Inicia sesión para ver el historial/);
  await app.screenshot("gate-light");
  await (await user.byText("Ahora no", "button")).click();
  await driver.wait(until.stalenessOf(gate), 5000);
  assert.equal(
    await driver.findElements(By.xpath("//*[text()='Historial de grupos']")).then((l) => l.length),
    0,
  );

  await (
    await driver.findElement(
      By.xpath("//*[@data-testid='sign-in-gate'][.//button[normalize-space()='Grupos']]"),
    )
  ).click();
  assert.match(
    await (await dialog(driver)).getText(),
    /Inicia sesión para buscar grupos guardados/,
  );
  await (await user.byText("Ahora no", "button")).click();

  await user.toggleTheme();
  await (await entry(driver, "Generar API")).click();
  assert.match(await (await dialog(driver)).getText(), /Inicia sesión para usar APIs mock/);
  await driver.sleep(500);
  await app.screenshot("gate-dark");
  await (await user.byText("Iniciar sesión", "button")).click();
  await user.byText("Bienvenido de vuelta", "h1");
  await app.screenshot("login-dark");
  await driver.executeScript("localStorage.removeItem('varqo-theme')");
});

appTest("signing in with e-mail opens the cloud history, which follows the canvas", async (app) => {
  const { driver, backend } = app;
  const user = steps(app);
  const ana = backend.addUser({ email: "ana@example.com", password: "clave-segura", name: "Ana" });
  const saved = { id: "g-1", title: "Pedidos", url: "https://api.example.com", timestamp: 1 };
  backend.addDocument(
    "historial",
    {
      userId: ana.$id,
      entryId: "g-1",
      title: "Pedidos",
      timestamp: 1,
      data: JSON.stringify(saved),
    },
    ana.$id,
  );
  await user.signIn({ email: "ana@example.com", password: "clave-segura" });
  assert.equal((await driver.findElements(By.css('[data-testid="sign-in-gate"]'))).length, 0);

  // Every keystroke of a group's name copies the entry; the cloud keeps one document.
  await user.openPalette();
  await user.addFromPalette("url");
  const panel = await user.select("url");
  await panel.findElement(By.css('input[placeholder="e.g. Obtener usuario"]')).sendKeys("Usuarios");
  const ours = () => backend.documents("historial", ana.$id);
  await waitFor(() => ours().some((d) => d.title === "Usuarios"), "the copy of the group");
  await driver.sleep(500);
  assert.deepEqual(
    ours()
      .map((d) => d.title)
      .sort(),
    ["Pedidos", "Usuarios"],
  );

  await (await user.byText("Volver", "button")).click();
  await (await entry(driver, "Historial")).click();
  const history = By.css('[role="dialog"][aria-label="Historial de grupos"]');
  await waitFor(
    async () =>
      /Usuarios[\s\S]*Pedidos/.test(await driver.findElement(history).getAttribute("textContent")),
    "both entries",
  );
  await app.screenshot("history-signed-in-light");
});

appTest("sign-up stops a short password itself and names a taken address", async (app) => {
  const { driver, backend } = app;
  const user = steps(app);
  backend.addUser({ email: "ana@example.com", password: "clave-segura", name: "Ana" });
  await app.ready();
  await (await user.byText("Saltar", "button")).click();
  await (
    await driver.wait(
      until.elementLocated(By.xpath("//button[@role='tab'][normalize-space()='Crear Cuenta']")),
      10000,
    )
  ).click();
  await user.byText("Creá tu cuenta", "h1");
  await user.find("#login-name").sendKeys("Beto");
  await user.submitEmailForm("beto@example.com", "corta");
  await driver.sleep(500);
  assert.ok(!backend.answered.some((a) => a.startsWith("POST /v1/account ")), backend.answered);
  assert.equal(
    await driver.executeScript(
      "return document.getElementById('login-password').validity.tooShort",
    ),
    true,
  );

  const email = await user.find("#login-email");
  await email.clear();
  await email.sendKeys("ana@example.com");
  await user.find("#login-password").sendKeys("-larga");
  await user.find("form button[type='submit']").click();
  const alert = await driver.wait(until.elementLocated(By.css('[role="alert"]')), 10000);
  assert.equal(
    await alert.getText(),
    "Este correo ya está registrado con otra contraseña. Iniciá sesión con tu correo y contraseña.",
  );
  await app.screenshot("signup-taken-light");
});

appTest("e-mail sign-in with the backend stopped says it in Spanish", async (app) => {
  const { driver } = app;
  const user = steps(app);
  await app.ready();
  await app.backend.close();
  await (await user.byText("Saltar", "button")).click();
  await user.submitEmailForm("ana@example.com", "clave-segura");
  const alert = await driver.wait(until.elementLocated(By.css('[role="alert"]')), 15000);
  assert.equal(await alert.getText(), "No se pudo conectar con el servidor de cuentas");
  assert.equal(await user.find("form button[type='submit']").getText(), "Iniciar Sesión");
  await app.screenshot("login-error-light");
});

test(
  "a session outlives a restart, kept in the cookie store only",
  { timeout: 120000 },
  async () => {
    const backend = await fakeBackend();
    const ana = backend.addUser({
      email: "ana@example.com",
      password: "clave-segura",
      name: "Ana",
    });
    try {
      const first = await launchApp({ backend });
      try {
        await steps(first).signIn({ email: "ana@example.com", password: "clave-segura" });
        // The SDK's copy of the session secret is not left in local storage.
        assert.equal(
          await first.driver.executeScript("return localStorage.getItem('cookieFallback')"),
          null,
        );
      } finally {
        await first.quit();
      }
      assert.equal(backend.sessionCount(ana.$id), 1);

      const second = await launchApp({ backend, home: first.home });
      try {
        const user = steps(second);
        await second.ready();
        await user.byText("Get Started", "h2");
        assert.ok(backend.answered.includes("GET /v1/account 200"));
        // Signed in: nothing is gated.
        assert.equal(
          (await second.driver.findElements(By.css('[data-testid="sign-in-gate"]'))).length,
          0,
        );
      } finally {
        await second.quit();
      }
    } finally {
      await backend.close();
    }
  },
);

appTest("a mock API made as a guest survives signing in and follows the account", async (app) => {
  const { driver, backend } = app;
  const user = steps(app);
  const ana = backend.addUser({ email: "ana@example.com", password: "clave-segura", name: "Ana" });
  await user.enterAsGuest();
  // A guest's API as the mock list keeps it (GitHub import makes them for guests).
  const id = "5f0c6a2e-8d1b-4c3a-9e7f-1a2b3c4d5e6f";
  await driver.executeScript(
    `localStorage.setItem("varqo-mock-apis", JSON.stringify([{
       id: arguments[0], name: "Hecha como invitado", methods: ["GET"], path: "invitados",
       port: 0, running: false, serverId: null, statusCode: 200, responseBody: "[]",
       responseHeaders: [], delayMs: 0, methodBodies: {}, fields: [], sampleData: [],
       pinned: false }]));
     localStorage.removeItem("varqo-running-servers");`,
    id,
  );

  await (await entry(driver, "Generar API")).click();
  await dialog(driver);
  await (await user.byText("Iniciar sesión", "button")).click();
  // The canvas waits behind the sign-in screen, so the form going is the sign.
  await user.signInHere({ email: "ana@example.com", password: "clave-segura" });
  await user.openMockManager();
  await user.byText("Hecha como invitado", "span");
  await waitFor(
    () => backend.documents("mock_apis").some((d) => d.userId === ana.$id && d.apiId === id),
    "the cloud copy of the guest's API",
  );

  // Another machine, same account: the list comes from the cloud.
  await driver.executeScript("localStorage.removeItem('varqo-mock-apis')");
  await driver.navigate().refresh();
  await user.byText("Get Started", "h2");
  await user.openMockManager();
  await user.byText("Hecha como invitado", "span");
  await driver.executeScript("localStorage.removeItem('varqo-mock-apis')");
});
