// What a user does on the real app, in the user's words, over one running
// app from the harness: enter as a guest, add nodes from the palette, connect
// them, run a request and read its answer in the side panel.
import { execFileSync } from "node:child_process";
import { Key } from "selenium-webdriver";
import {
  By,
  dialogKeys,
  dialogType,
  dialogWindow,
  shownDialog,
  until,
  waitFor,
} from "./harness.mjs";

/** A mock API as the list keeps it (and its cloud copy holds it). */
export const mockApiRecord = (id, name) => ({
  id,
  name,
  methods: ["GET"],
  path: name.toLowerCase().replace(/\W+/g, "-"),
  port: 0,
  running: false,
  serverId: null,
  statusCode: 200,
  responseBody: "[]",
  responseHeaders: [],
  delayMs: 0,
  methodBodies: {},
  fields: [],
  sampleData: [],
  pinned: false,
});

export function steps(app) {
  const { driver } = app;
  const find = (css) => driver.findElement(By.css(css));
  const byText = (text, tag = "*") =>
    driver.wait(until.elementLocated(By.xpath(`//${tag}[normalize-space()='${text}']`)), 10000);
  const node = (type) => find(`.react-flow__node-${type}`);
  // A point on a URL node's header row, right of its label (from the node's
  // middle): the label itself may lie under the sidebar at the canvas's edge.
  const urlHeader = { x: 100, y: -24 };
  const self = {
    find,
    byText,
    node,
    /** From the introduction through the sign-in screen to the empty canvas. */
    async enterAsGuest() {
      await app.ready();
      await (await byText("Saltar", "button")).click();
      await (await byText("Entrar como invitado", "button")).click();
      await byText("Get Started", "h2");
    },
    /**
     * From the introduction through the sign-in screen's e-mail form to the
     * empty canvas, signed in. The account is made on the app's fake backend
     * first when it has none.
     */
    async signIn({ email = "e2e@example.com", password = "clave-e2e-1", name = "Prueba" } = {}) {
      if (!app.backend.userByEmail(email)) app.backend.addUser({ email, password, name });
      await app.ready();
      await (await byText("Saltar", "button")).click();
      await self.submitEmailForm(email, password);
      await byText("Get Started", "h2");
    },
    /** From the sign-in screen (already shown) to the canvas, signed in by e-mail. */
    async signInHere({ email, password }) {
      await self.submitEmailForm(email, password);
      await waitFor(
        async () => (await driver.findElements(By.id("login-email"))).length === 0,
        "the sign-in screen to go",
      );
    },
    /** "Cerrar sesión" in the menu under the top bar's gear, back to the sign-in screen. */
    async signOut() {
      // From elsewhere first: a pointer left on the gear by an earlier
      // sign-out would not enter it again, and the menu would not open.
      await driver
        .actions({ async: true })
        .move({ x: 0, y: 0 })
        .move({ origin: await find('[aria-label="Configuración"]') })
        .perform();
      await (
        await driver.wait(
          until.elementLocated(
            By.xpath("//*[@role='menuitem'][normalize-space()='Cerrar sesión']"),
          ),
          10000,
        )
      ).click();
      await byText("Bienvenido de vuelta", "h1");
    },
    /** Types into the sign-in screen's e-mail form and sends it. */
    async submitEmailForm(email, password) {
      const emailField = await driver.wait(until.elementLocated(By.id("login-email")), 10000);
      await emailField.sendKeys(email);
      await find("#login-password").sendKeys(password);
      await find("form button[type='submit']").click();
    },
    /** Opens the palette ("Hacer peticiones") in the sidebar. */
    async openPalette() {
      await (await byText("Hacer peticiones", "button")).click();
    },
    /** Back from the palette to the sidebar's entries ("Volver"). */
    async closePalette() {
      await (await byText("Volver", "button")).click();
    },
    async addFromPalette(type) {
      await find(`[data-testid="palette-${type}"]`).click();
    },
    /**
     * Drags from the first node of one type's output to the first of another's
     * input; `duration` paces the last stretch of the drag.
     */
    async connect(fromType, toType, { duration = 200 } = {}) {
      const from = await find(`.react-flow__node-${fromType} .react-flow__handle.source`);
      const to = await find(`.react-flow__node-${toType} .react-flow__handle.target`);
      await driver
        .actions({ async: true })
        .move({ origin: from })
        .press()
        .move({ origin: from, x: 30, y: 10, duration: 100 })
        .move({ origin: to, duration })
        .release()
        .perform();
    },
    /**
     * Zooms the canvas out with the real mouse wheel at a point of the window
     * (the window sits at the screen's origin under Xvfb).
     */
    async zoomOut(x, y, clicks) {
      execFileSync("xdotool", [
        "mousemove",
        String(x),
        String(y),
        "click",
        "--repeat",
        String(clicks),
        "--delay",
        "40",
        "5",
      ]);
      await driver.sleep(500);
    },
    /** Lays the canvas out and waits until the nodes stand still (a loaded machine draws late). */
    async autoLayout() {
      await (await find('[aria-label="Auto-layout nodos"]')).click();
      await self.settle();
    },
    /** Waits until no node of the canvas has moved for a few frames. */
    async settle() {
      const places = () =>
        driver.executeScript(
          `return [...document.querySelectorAll(".react-flow__node, .react-flow__viewport")]
             .map((n) => n.style.transform).join("|")`,
        );
      let last = await places();
      let still = 0;
      await waitFor(async () => {
        await driver.sleep(100);
        const now = await places();
        still = now === last ? still + 1 : 0;
        last = now;
        return still >= 3;
      }, "the canvas to stand still");
    },
    /**
     * A URL node and a GET node joined, the URL typed into the node; the view
     * is zoomed out and laid out first so both handles are in reach.
     */
    async buildRequest(url) {
      await self.openPalette();
      await self.addFromPalette("url");
      await self.addFromPalette("get");
      await self.zoomOut(600, 350, 8);
      await self.autoLayout();
      const joined = async () => (await self.edgeCount()) === 1;
      // On a loaded machine the synthetic drag is now and then lost between
      // the driver and the page (the press lands, the connection never
      // starts); more drags tell that apart from a canvas that cannot join.
      // A lost drag may leave the button held: it is let go before the next.
      for (let drag = 1; drag < 3; drag++) {
        await self.connect("url", "method");
        if (await waitFor(joined, "the edge", 5000).catch(() => false)) break;
        await driver
          .actions()
          .clear()
          .catch(() => {});
        await self.settle();
      }
      if (!(await joined())) {
        await self.connect("url", "method");
        await waitFor(joined, "the edge");
      }
      await find('.react-flow__node-url input[aria-label="URL"]').sendKeys(url);
    },
    /** Presses the run button of the first request node. */
    async run() {
      await (
        await node("method")
      )
        .findElement(By.xpath(".//button[contains(., 'Ejecutar')]"))
        .click();
    },
    /** Opens the side panel of the first node of a type; answers the panel. */
    async select(type) {
      const label =
        type === "url"
          ? By.xpath(".//span[normalize-space()='URL']")
          : By.css("[data-testid='request-node'] span");
      await (await node(type)).findElement(label).click();
      return driver.wait(until.elementLocated(By.css('aside[aria-label="Inspector"]')), 10000);
    },
    /** The status bars of the answer shown in the side panel, as the user reads them. */
    async answers() {
      const bars = await driver.findElements(By.css('aside [data-testid="status-bar"]'));
      return Promise.all(bars.map((b) => b.getAttribute("textContent")));
    },
    /** Runs the first request node and answers the first status bar of its answer. */
    async runAndRead() {
      await self.run();
      await self.select("method");
      const [answer] = await waitFor(async () => {
        const shown = await self.answers();
        return shown.length > 0 && shown;
      }, "the answer to the request");
      return answer;
    },
    /**
     * Opens the context menu of the first node of a type with the real right
     * button (the driver's own right click raises no context menu here);
     * answers the menu.
     */
    async rightClick(type) {
      const [x, y] = await driver.executeScript(
        // A corner of the node that the canvas shows (the sidebar may cover its left).
        `const r = arguments[0].getBoundingClientRect();
         const pane = document.querySelector(".react-flow__pane").getBoundingClientRect();
         return [Math.round(Math.max(r.left, pane.left) + 12), Math.round(Math.max(r.top, pane.top) + 12)];`,
        await node(type),
      );
      execFileSync("xdotool", ["mousemove", String(x), String(y), "click", "3"]);
      return driver.wait(until.elementLocated(By.css('[role="menu"]')), 10000);
    },
    edgeCount: async () => (await driver.findElements(By.css(".react-flow__edge"))).length,
    nodeCount: async () => (await driver.findElements(By.css(".react-flow__node"))).length,
    /** Presses Ctrl with the given keys. */
    async press(...keys) {
      await driver
        .actions()
        .keyDown(Key.CONTROL)
        .sendKeys(...keys)
        .keyUp(Key.CONTROL)
        .perform();
    },
    /** Names the group of the first URL node through its side panel, then closes the panel. */
    async titleGroup(title) {
      await driver
        .actions({ async: true })
        .move({ origin: await node("url"), ...urlHeader })
        .click()
        .perform();
      const panel = await driver.wait(
        until.elementLocated(By.css('aside[aria-label="Inspector"]')),
        10000,
      );
      await panel.findElement(By.css('input[placeholder="e.g. Obtener usuario"]')).sendKeys(title);
      await panel.findElement(By.css('[aria-label="Cerrar"]')).click();
    },
    /** A group of one URL node from the palette, named `title`. */
    async buildTitledGroup(title) {
      await self.openPalette();
      await self.addFromPalette("url");
      await self.closePalette();
      await self.titleGroup(title);
    },
    async saveFlow() {
      await (await byText("Guardar", "button")).click();
    },
    /** Chooses a file for "Cargar" (no file picker opens under automation). */
    async loadFlowFile(path) {
      await find('[data-testid="flow-file-input"]').sendKeys(path);
    },
    /**
     * The text of the alert, confirm or prompt now open; accepts it from the
     * keyboard, typing `reply` into a prompt first.
     */
    async answerDialog(reply) {
      await driver.wait(until.alertIsPresent(), 10000);
      const text = await driver.switchTo().alert().getText();
      const dialog = await dialogWindow();
      if (reply !== undefined) {
        dialogKeys(dialog, "ctrl+a");
        dialogType(dialog, reply);
      }
      dialogKeys(dialog, "Return");
      await waitFor(() => !shownDialog(), "the dialog to close");
      return text;
    },
    async openHistory() {
      await (await byText("Historial", "button")).click();
      return driver.wait(
        until.elementLocated(By.css('[role="dialog"][aria-label="Historial de grupos"]')),
        10000,
      );
    },
    /** Ids of the canvas's nodes, in list order. */
    nodeIds: () =>
      driver.executeScript(
        "return [...document.querySelectorAll('.react-flow__node')].map((n) => n.dataset.id)",
      ),
    /** Opens the mock manager from the sidebar ("Generar API"). */
    async openMockManager() {
      await (await byText("Generar API", "button")).click();
      await byText("APIs de prueba", "h2");
    },
    /** A new mock API from one of the creation dialog's templates, with five sample rows. */
    async createMockApi(template, port) {
      await (await byText("Nueva API", "button")).click();
      const dialog = await driver.wait(
        until.elementLocated(By.css('[role="dialog"][aria-label="Nueva API de prueba"]')),
        10000,
      );
      await dialog.findElement(By.css('input[placeholder="34512"]')).sendKeys(String(port));
      await self.mockAction(template);
      await self.mockAction("Generar 5 filas");
      await self.mockAction("Crear API");
      await driver.wait(until.stalenessOf(dialog), 10000);
    },
    /** Presses a button of the mock manager by its text, scrolled into view first. */
    async mockAction(label) {
      const button = await byText(label, "main//button");
      await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", button);
      await button.click();
    },
    /** Waits for the shown API's state, "Activo" or "Detenido". */
    async mockState(state) {
      await byText(state, "span");
    },
    /** The dialog open over the page; answers it. */
    dialog: (label) =>
      driver.wait(until.elementLocated(By.css(`[role="dialog"][aria-label="${label}"]`)), 10000),
    /** Pastes the system clipboard into a scratch text area of the page and answers the text. */
    async pasteClipboard() {
      await driver.executeScript(
        `const t = document.createElement("textarea"); t.id = "paste-here"; document.body.appendChild(t); t.focus();`,
      );
      await driver.actions().keyDown(Key.CONTROL).sendKeys("v").keyUp(Key.CONTROL).perform();
      const text = await driver.executeScript(`return document.getElementById("paste-here").value`);
      await driver.executeScript(`document.getElementById("paste-here").remove()`);
      return text;
    },
    /** Opens the "Exportar código" panel; answers it. */
    async openExport() {
      await (await byText("Exportar código", "button")).click();
      return driver.wait(
        until.elementLocated(By.css('aside[aria-label="Exportar código"]')),
        10000,
      );
    },
    /** The code the export panel shows, line by line, without the line numbers. */
    exportedCode: () =>
      driver.executeScript(
        `return [...document.querySelectorAll('[data-testid="export-code"] [data-line]')]
           .map((line) => line.textContent).join("\\n")`,
      ),
    isDark: () =>
      driver.executeScript("return document.documentElement.classList.contains('dark')"),
    async toggleTheme() {
      await (await find('[aria-label="Alternar tema"]')).click();
    },
  };
  return self;
}
