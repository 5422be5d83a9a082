// GitHub import on the real app, against loopback fakes of the code-hosting
// service (web sign-in pages, REST API and raw files, each its own server):
// a repository added by address goes onto the canvas; the account is linked
// through the native sign-in with a stand-in browser, its token kept in the
// Secret Service; account repositories are imported and become mock APIs.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { FAKE_TOKEN, startGithubFakes } from "../fakes/github.mjs";
import { appTest, By, root, secretToolLookup, until, waitFor } from "./harness.mjs";
import { steps } from "./steps.mjs";

const browser = join(root, "tests/native/auth/test_browser.sh");

/** The user's steps on the import screen. */
function importSteps(app) {
  const { driver } = app;
  const ws = steps(app);
  const button = (name) => ws.byText(name, "button");
  const self = {
    ...ws,
    button,
    text: app.text,
    async openImport() {
      await (await button("Desde GitHub")).click();
    },
    async addByAddress(address) {
      const field = await driver.wait(
        until.elementLocated(By.css('input[aria-label="URL del repositorio"]')),
        10000,
      );
      await field.sendKeys(address);
      await (await button("Agregar")).click();
    },
    sidebarText: () =>
      driver.findElement(By.css('aside[aria-label="Repositorios"]')).getAttribute("textContent"),
    /** Clicks an endpoint row of the sidebar by its method and path. */
    async toggleEndpoint(method, path) {
      const rows = await driver.findElements(By.css('[data-testid="github-endpoint"]'));
      for (const row of rows) {
        if ((await row.getAttribute("textContent")) === method + path) return row.click();
      }
      throw new Error(`no endpoint ${method} ${path}`);
    },
    /** The endpoint rows under one repository of the sidebar. */
    endpointsOf: (name) =>
      driver.findElements(
        By.xpath(
          `//li[@data-testid='github-repo'][.//span[normalize-space()='${name}']]//button[@data-testid='github-endpoint']`,
        ),
      ),
    dialog: () => driver.wait(until.elementLocated(By.css('[role="dialog"]')), 10000),
    nodeUrls: () =>
      driver.executeScript(
        `return [...document.querySelectorAll('.react-flow__node-url input[aria-label="URL"]')].map((i) => i.value)`,
      ),
    storedMockApis: () =>
      driver.executeScript(`return JSON.parse(localStorage.getItem("varqo-mock-apis") || "[]")`),
  };
  return self;
}

appTest(
  "a guest adds a repository by address, links GitHub, imports repositories and makes nodes and mock APIs",
  async (app, { github }) => {
    const { driver } = app;
    const gh = importSteps(app);
    await gh.enterAsGuest();
    await gh.openImport();
    await gh.byText("Aún no tienes repositorios conectados", "h2");
    await app.screenshot("github-empty-light");

    // An address that names no repository: the alert, and the address stays.
    await (await gh.button("Agregar repositorio")).click();
    await gh.addByAddress("https://gitlab.com/acme/petstore");
    assert.equal(
      await gh.answerDialog(),
      `Error: URL de GitHub inválida. Ej: ${github.web.url}/owner/repo`,
    );
    const field = await gh.find('input[aria-label="URL del repositorio"]');
    assert.equal(await field.getAttribute("value"), "https://gitlab.com/acme/petstore");

    // The OpenAPI document of a repository added by address.
    await field.clear();
    await gh.addByAddress(`${github.web.url}/acme/petstore`);
    await gh.byText("3 endpoints", "span");
    await gh.toggleEndpoint("DELETE", "/pets/{petId}");
    await gh.toggleEndpoint("POST", "/pets");
    await gh.toggleEndpoint("POST", "/pets");
    await gh.byText("URL real", "h3");
    assert.match(await gh.text(), /https:\/\/petstore\.example\.com\/v1\/pets/);
    await gh.byText("2 endpoints seleccionados", "span");
    await app.screenshot("github-detail-light");
    await (await gh.button("Llevar a diagrama")).click();

    await waitFor(async () => (await gh.nodeCount()) === 4, "two URL and two request nodes");
    assert.equal(await gh.edgeCount(), 2);
    assert.deepEqual(await gh.nodeUrls(), [
      "https://petstore.example.com/v1/pets",
      "https://petstore.example.com/v1/pets",
    ]);
    const methods = await driver.findElements(By.css("[data-testid='request-node']"));
    const shown = await Promise.all(methods.map((m) => m.getAttribute("textContent")));
    assert.match(shown[0], /GET/);
    assert.match(shown[1], /POST/);

    // Back on the screen, the repository is still there. Link the account.
    await gh.openImport();
    await waitFor(async () => (await gh.sidebarText()).includes("petstore"), "the stored list");
    await (await gh.find('[aria-label="Traer repositorios"]')).click();
    await gh.dialog();
    await (await gh.button("Vincular GitHub")).click();
    await gh.byText("6 repositorios", "span");
    assert.equal(await secretToolLookup("varqo-github-token"), FAKE_TOKEN);
    const stored = await driver.executeScript("return JSON.stringify({ ...localStorage })");
    assert.ok(!stored.includes(FAKE_TOKEN), "the token stays out of local storage");
    // The Bearer header made the page ask first, as it must of the real API.
    assert.ok(
      github.api.received.some((r) => r.method === "OPTIONS" && r.url.startsWith("/user/repos")),
      "a CORS preflight for the listing",
    );
    await app.screenshot("github-connect-light");

    // Import two of them: the route scan and the private repository.
    await (await gh.button("Deseleccionar todos")).click();
    for (const name of ["acme/polyglot", "acme/private-api"]) {
      await driver
        .findElement(By.xpath(`//label[.//span[normalize-space()='${name}']]//input`))
        .click();
    }
    await (await gh.button("Importar 2 repositorios")).click();
    await waitFor(
      async () => (await driver.findElements(By.css('[role="dialog"]'))).length === 0,
      "the import",
    );
    await waitFor(async () => (await gh.sidebarText()).includes("private-api"), "both entries");
    assert.match(await gh.sidebarText(), /polyglotScan22 endpoints/);
    assert.match(await gh.sidebarText(), /private-apiScan0 endpoints/);
    assert.ok(
      github.raw.requests().every((r) => r.headers.authorization === undefined),
      "raw files are read without the token",
    );

    // Three endpoints of the scan become mock APIs.
    const keep = new Set(["GET/items/{item_id}", "POST/items", "Get/orders/{id}"]);
    for (const row of await gh.endpointsOf("polyglot")) {
      if (keep.has(await row.getAttribute("textContent"))) continue;
      await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", row);
      await row.click();
    }
    await gh.byText("3 endpoints seleccionados", "span");
    await gh.toggleTheme();
    await app.screenshot("github-main-dark");
    await gh.toggleTheme();
    await (await gh.button("Crear Mock API")).click();
    await waitFor(async () => (await gh.storedMockApis()).length === 3, "three mock APIs");
    // The mock manager opens on them.
    await gh.byText("APIs de prueba", "h2");
    await waitFor(async () => {
      // textContent: the list fades in, and hidden text has no innerText.
      const shown = await driver.executeScript("return document.body.textContent");
      return ["GET /items/{item_id}", "POST /items", "Get /orders/{id}"].every((name) =>
        shown.includes(name),
      );
    }, "the new APIs listed");
    const apis = await gh.storedMockApis();
    assert.deepEqual(
      apis.map((a) => [a.name, a.methods, a.path]),
      [
        ["GET /items/{item_id}", ["GET"], "items/{item_id}"],
        ["POST /items", ["POST"], "items"],
        ["Get /orders/{id}", ["Get"], "orders/{id}"],
      ],
    );

    // A rate-limited service refuses the stored token's listing: it says so,
    // and offers no new link, which would not lift the limit.
    github.state.rateLimited = true;
    await gh.openImport();
    await (await gh.find('[aria-label="Traer repositorios"]')).click();
    await gh.dialog();
    await waitFor(
      async () => /GitHub limitó las consultas/.test(await gh.text()),
      "the refused listing",
    );
    assert.equal(
      (await driver.findElements(By.xpath("//button[normalize-space()='Vincular GitHub']"))).length,
      0,
    );
    await app.screenshot("github-rate-limited-light");
  },
  {
    timeout: 240000,
    fakes: {
      github: () => {
        // The keyring outlives every app: no account is linked at the start.
        execFileSync("sh", ["-c", "secret-tool clear name varqo-github-token || true"]);
        return startGithubFakes();
      },
    },
    launch: ({ github }) => ({
      settings: github.settings,
      env: { VARQO_OPENER_COMMAND: browser },
    }),
  },
);
