// Code export, the assistant and the settings screen on the real app: the
// exported text of a built request, copied through the system clipboard and
// offered as a file; a flow proposed by a fake AI service on loopback and put
// on the canvas; the key kept in the credential store only.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { Key } from "selenium-webdriver";
import {
  appTest,
  By,
  fakeService,
  freePort,
  secretToolLookup,
  until,
  waitFor,
} from "./harness.mjs";
import { steps } from "./steps.mjs";

const GEMINI_PATH = "/v1beta/models/gemini-2.0-flash:generateContent";

/**
 * A Gemini stand-in that answers the browser's CORS preflight as the real
 * service does and logs every call; `reply` says what the next POST gets.
 */
async function fakeGemini() {
  const calls = [];
  let reply = { status: 200, body: "{}" };
  const server = createServer((req, res) => {
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      calls.push({ method: req.method, path: req.url, headers: req.headers, body });
      res.setHeader("Access-Control-Allow-Origin", req.headers.origin ?? "*");
      if (req.method === "OPTIONS") {
        res.writeHead(204, {
          "Access-Control-Allow-Methods": "POST",
          "Access-Control-Allow-Headers": "content-type, x-goog-api-key",
        });
        return res.end();
      }
      res.writeHead(reply.status, { "content-type": "application/json" });
      res.end(reply.body);
    });
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    calls,
    answer: (next) => (reply = next),
    close: () => new Promise((r) => server.close(r)),
  };
}

/** The address of a port where no service listens. */
const closedAddress = async () => `http://127.0.0.1:${await freePort()}`;

/** The element under `root` that `xpath` finds, once it is there. */
function within(root, xpath) {
  return waitFor(async () => (await root.findElements(By.xpath(xpath)))[0], xpath, 10000);
}

appTest(
  "the export panel shows a built request, copies it and offers it as a file",
  async (app, { api }) => {
    const user = steps(app);
    const { driver } = app;
    await user.enterAsGuest();
    await user.buildRequest(`${api.url}/users`);
    await (await user.byText("Volver", "button")).click();

    const panel = await user.openExport();
    await waitFor(
      async () =>
        (await panel.getAttribute("textContent")).includes("1 endpoint detectado en el canvas"),
      "the count",
    );
    await waitFor(
      async () => (await user.exportedCode()).includes(`curl "${api.url}/users"`),
      "the cURL text",
    );
    const code = await panel.findElement(By.css('[data-testid="export-code"]'));
    const string = await code.findElement(By.css(".hl-string"));
    assert.equal(await string.getText(), `"${api.url}/users"`);
    assert.equal(await string.getCssValue("color"), "rgb(5, 150, 105)");
    await app.screenshot("export-panel-light");

    await (await within(panel, ".//button[normalize-space()='Python']")).click();
    await waitFor(
      async () => (await user.exportedCode()).startsWith("import requests"),
      "the Python text",
    );
    const python = await user.exportedCode();

    // Copy, then paste into a field of the page: the text went through the system clipboard.
    await (await within(panel, ".//button[normalize-space()='Copiar']")).click();
    await within(panel, ".//button[normalize-space()='✓ Copiado']");
    await driver.executeScript(
      `const t = document.createElement("textarea"); t.id = "paste-here"; document.body.appendChild(t); t.focus();`,
    );
    await driver.actions().keyDown(Key.CONTROL).sendKeys("v").keyUp(Key.CONTROL).perform();
    const pasted = await driver.executeScript(`return document.getElementById("paste-here").value`);
    assert.equal(pasted, python);
    await driver.executeScript(`document.getElementById("paste-here").remove()`);
    await waitFor(
      async () =>
        (await panel.findElements(By.xpath(".//button[normalize-space()='Copiar']"))).length === 1,
      "the copy button to read Copiar again",
    );

    // The page offers the file through a download link; where it lands is the shell's part.
    await driver.executeScript(`
    window.__offered = [];
    const blobs = new Map();
    const create = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      const url = create(blob);
      blobs.set(url, blob);
      return url;
    };
    HTMLAnchorElement.prototype.click = function () {
      const link = this;
      blobs.get(link.href).text().then((text) => window.__offered.push({ name: link.download, text }));
    };`);
    await (await within(panel, ".//button[normalize-space()='Descargar']")).click();
    const offered = await waitFor(
      () => driver.executeScript("return window.__offered.length ? window.__offered : null"),
      "the offered file",
    );
    assert.deepEqual(offered, [{ name: "request.py", text: python }]);

    await user.toggleTheme();
    await waitFor(
      async () =>
        (await code.findElement(By.css(".hl-string")).getCssValue("color")) === "rgb(52, 211, 153)",
      "the dark string colour",
    );
    await app.screenshot("export-panel-dark");
  },
  {
    timeout: 120000,
    fakes: { api: () => fakeService({ "/users": { body: "[]", type: "application/json" } }) },
  },
);

appTest(
  "the assistant applies a flow proposed by the AI service set up in the settings",
  async (app, { gemini }) => {
    const user = steps(app);
    const { driver } = app;
    await user.enterAsGuest();

    // Settings: Gemini with a key, kept in the credential store and nowhere else.
    await (await user.find('[aria-label="Configuración"]')).click();
    await user.byText("Configuración", "h1");
    await (await user.byText("Gemini", "button")).click();
    const key = await user.find('input[type="password"]');
    assert.equal(await key.getAttribute("placeholder"), "AIza...");
    await key.sendKeys("AIza-e2e-key");
    await app.screenshot("settings-light");
    await waitFor(
      async () => (await secretToolLookup("varqo-ai-key-gemini")) === "AIza-e2e-key",
      "the key in the store",
    );
    const stored = await driver.executeScript("return JSON.stringify({ ...localStorage })");
    assert.ok(!stored.includes("AIza-e2e-key"), stored);
    assert.match(stored, /"varqo-ai-provider":"gemini"/);
    await (await user.find('[aria-label="Volver"]')).click();
    await user.byText("Get Started", "h2");

    // A proposal from the service, fenced and surrounded by text, goes onto the canvas.
    const flow = {
      nodes: [
        {
          type: "url",
          position: { x: 0, y: 0 },
          data: {
            url: "https://api.example.com/usuarios",
            title: "Usuarios",
            params: [],
            headers: [],
          },
        },
        {
          type: "method",
          position: { x: 300, y: 0 },
          data: {
            method: "GET",
            headers: [],
            body: "",
            bodyType: "json",
            auth: "none",
            authValue: "",
            repeatCount: 1,
          },
        },
      ],
      edges: [{ source: "node-0", target: "node-1", animated: true }],
    };
    gemini.answer({
      status: 200,
      body: JSON.stringify({
        candidates: [
          {
            content: { parts: [{ text: "Listo:\n```json\n" + JSON.stringify(flow) + "\n```" }] },
          },
        ],
      }),
    });
    await (await user.byText("Asistente IA", "button")).click();
    const panel = await driver.wait(
      until.elementLocated(By.css('aside[aria-label="Asistente IA"]')),
      10000,
    );
    const input = await panel.findElement(By.css('input[placeholder="Describí el flujo..."]'));
    await input.sendKeys("obtener usuarios", Key.ENTER);
    await within(panel, ".//p[normalize-space()='Generado: 2 nodos, 1 conexión.']");
    const post = gemini.calls.find((c) => c.method === "POST");
    assert.ok(
      gemini.calls.some((c) => c.method === "OPTIONS"),
      "the page asked the preflight",
    );
    assert.equal(post.path, GEMINI_PATH);
    assert.equal(post.headers["x-goog-api-key"], "AIza-e2e-key");
    assert.match(JSON.parse(post.body).contents[0].parts[0].text, /Descripción: obtener usuarios/);
    await app.screenshot("assistant-proposal");

    await (await within(panel, ".//button[normalize-space()='Aplicar al canvas']")).click();
    await within(panel, ".//p[normalize-space()='Flujo aplicado al canvas.']");
    await waitFor(
      async () => (await user.nodeCount()) === 2 && (await user.edgeCount()) === 1,
      "the applied flow",
    );
    assert.equal(
      await user.find('.react-flow__node-url input[aria-label="URL"]').getAttribute("value"),
      flow.nodes[0].data.url,
    );

    // The service refuses the key: its own text, after one prefix.
    gemini.answer({ status: 400, body: '{"error":{"message":"API key not valid"}}' });
    await input.sendKeys("crear tarea", Key.ENTER);
    await within(
      panel,
      `.//p[normalize-space()='Error: Gemini error 400: {"error":{"message":"API key not valid"}}']`,
    );
    const geminiPosts = gemini.calls.filter((c) => c.method === "POST").length;

    // OpenAI has a key of its own, never Gemini's; with no service at its address
    // the panel says so at once.
    await (await user.find('[aria-label="Configuración"]')).click();
    await (await user.byText("OpenAI", "button")).click();
    const openaiKey = await user.find('input[type="password"]');
    assert.equal(await openaiKey.getAttribute("placeholder"), "sk-...");
    assert.equal(await openaiKey.getAttribute("value"), "");
    await openaiKey.sendKeys("sk-e2e-key");
    await waitFor(
      async () => (await secretToolLookup("varqo-ai-key-openai")) === "sk-e2e-key",
      "the OpenAI key in the store",
    );
    assert.equal(await secretToolLookup("varqo-ai-key-gemini"), "AIza-e2e-key");
    await (await user.find('[aria-label="Volver"]')).click();
    await (await user.byText("Asistente IA", "button")).click();
    const again = await driver.wait(
      until.elementLocated(By.css('aside[aria-label="Asistente IA"] input')),
      10000,
    );
    const started = Date.now();
    await again.sendKeys("x", Key.ENTER);
    const failure = await driver.wait(
      until.elementLocated(
        By.xpath(
          "//aside[@aria-label='Asistente IA']//p[starts-with(normalize-space(), 'Error: ')]",
        ),
      ),
      10000,
    );
    assert.ok(Date.now() - started < 10000);
    assert.equal(await failure.getText(), "Error: No se pudo conectar con el servicio de IA");
    assert.equal(gemini.calls.filter((c) => c.method === "POST").length, geminiPosts);
    await user.toggleTheme();
    await app.screenshot("assistant-offline-error");
  },
  {
    timeout: 120000,
    fakes: { gemini: fakeGemini, openai: closedAddress },
    launch: ({ gemini, openai }) => ({
      settings: { geminiApiBase: gemini.url, openaiApiBase: openai },
    }),
  },
);

appTest("the settings screen follows the dark theme", async (app) => {
  const user = steps(app);
  await user.enterAsGuest();
  await user.toggleTheme();
  await (await user.find('[aria-label="Configuración"]')).click();
  const heading = await user.byText("Configuración", "h1");
  const screen = await heading.findElement(
    By.xpath("ancestor::div[contains(@class, 'h-[100dvh]')]"),
  );
  assert.equal(await screen.getCssValue("background-color"), "rgb(9, 9, 11)");
  await app.screenshot("settings-dark");
});
