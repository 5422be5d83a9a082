// Files the page offers are saved by the shell into the download folder
// (here a test folder), under a new numbered name when the name is taken,
// and never anywhere else, whatever name the page suggests. The page says
// where each file went, or why it was not saved.
import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import {
  By,
  fakeBackend,
  fakeService,
  launchApp,
  until,
  waitFor,
  writeSettings,
} from "./harness.mjs";
import { mockApiRecord, steps } from "./steps.mjs";

const files = (folder) => readdirSync(folder).sort();

/** The download notice's text once it shows `text` (the saved one is a status, a failure an alert). */
const notice = (driver, role, text) =>
  waitFor(async () => {
    const shown = await driver.findElements(By.css(`[aria-label="Descarga"][role="${role}"]`));
    const said = shown.length ? await shown[0].getText() : "";
    return said.includes(text) ? said : null;
  }, `the download notice with ${text}`);

/** Offers `name` for download from the page, as its own links do. */
const offer = (driver, name) =>
  driver.executeScript(
    `const link = document.createElement("a");
     link.href = URL.createObjectURL(new Blob([arguments[0]], { type: "text/plain" }));
     link.download = arguments[0];
     document.body.append(link);
     link.click();
     link.remove();`,
    name,
  );

test(
  "downloads land in the download folder and never replace a file",
  { timeout: 120000 },
  async () => {
    const root = mkdtempSync(join(tmpdir(), "varqo-downloads-"));
    const folder = join(root, "Descargas");
    const api = await fakeService({ "/users": { body: "[]", type: "application/json" } });
    const app = await launchApp({ env: { VARQO_DOWNLOAD_DIR: folder } });
    try {
      const user = steps(app);
      const { driver } = app;
      await user.enterAsGuest();
      await user.buildRequest(`${api.url}/users`);
      await (await user.byText("Volver", "button")).click();
      await (await user.byText("Exportar código", "button")).click();
      const panel = await driver.wait(
        until.elementLocated(By.css('aside[aria-label="Exportar código"]')),
        10000,
      );
      await waitFor(
        async () => (await user.exportedCode()).includes(`${api.url}/users`),
        "the exported text",
      );
      const text = await user.exportedCode();

      // The user saves the export twice: the second copy gets a numbered name.
      const save = await panel.findElement(By.xpath(".//button[normalize-space()='Descargar']"));
      await save.click();
      const [first] = await waitFor(
        () => (files(folder).length === 1 ? files(folder) : null),
        "the saved file",
      );
      assert.equal(await notice(driver, "status", first), `Archivo guardado${first}en ${folder}`);
      await app.screenshot("download-notice-light");
      await save.click();
      const both = await waitFor(
        () => (files(folder).length === 2 ? files(folder) : null),
        "the second file",
      );
      const dot = first.lastIndexOf(".");
      assert.deepEqual(
        both.sort(),
        [first, `${first.slice(0, dot)} (1)${first.slice(dot)}`].sort(),
      );
      // A file is named before its bytes are written: wait for them.
      await waitFor(
        () => both.every((name) => readFileSync(join(folder, name), "utf8") === text),
        "the saved files' text",
      ).catch(() => {});
      for (const name of both) assert.equal(readFileSync(join(folder, name), "utf8"), text);

      // Names from the page cannot point outside the folder.
      for (const name of ["../../outside.txt", "a/b\\inside.txt"]) {
        const count = files(folder).length;
        await offer(driver, name);
        await waitFor(() => files(folder).length === count + 1, `the file offered as ${name}`);
      }
      assert.deepEqual(files(root), ["Descargas"]);
      const offered = files(folder).filter((name) => name.endsWith(".txt"));
      assert.equal(offered.length, 2);
      for (const name of offered) assert.doesNotMatch(name, /[/\\]|\.\./);
      assert.match(app.stderr(), /Download saved to .*Descargas\/outside\.txt/);
    } finally {
      await app.quit();
      await api.close();
    }
  },
);

test(
  "a mock API's export keeps its whole name, shortened to fit, and says so; a failure is said",
  { timeout: 120000 },
  async () => {
    const root = mkdtempSync(join(tmpdir(), "varqo-downloads-"));
    const folder = join(root, "Descargas ñ");
    // No locale at all: names are bytes of UTF-8 all the same.
    const noLocale = {
      LANG: undefined,
      LC_ALL: undefined,
      LC_CTYPE: undefined,
      LANGUAGE: undefined,
    };
    // Guests only: the mock manager is open to them and keeps its list locally.
    const backend = await fakeBackend();
    const app = await launchApp({
      backend,
      settings: writeSettings(backend.url, { backendEndpoint: "" }),
      env: { VARQO_DOWNLOAD_DIR: folder, ...noLocale },
    });
    try {
      const user = steps(app);
      const { driver } = app;
      await user.enterAsGuest();
      const slashed = mockApiRecord(
        "5f0c6a2e-8d1b-4c3a-9e7f-1a2b3c4d5e61",
        "API v1/v2 Pedidos ñandú",
      );
      // 360 bytes as a file name.
      const long = mockApiRecord(
        "5f0c6a2e-8d1b-4c3a-9e7f-1a2b3c4d5e62",
        "Catálogo " + "ñ".repeat(170),
      );
      await driver.executeScript(
        `localStorage.setItem("varqo-mock-apis", JSON.stringify(arguments[0]));
         localStorage.removeItem("varqo-running-servers");`,
        [slashed, long],
      );
      await user.openMockManager();
      const exportApi = async (record, file) => {
        await (await user.byText(record.name, "span")).click();
        await (await user.find('button[title="Exportar"]')).click();
        await notice(driver, "status", file);
        const saved = join(folder, file);
        await waitFor(() => files(folder).includes(file), `the file ${file}`);
        await waitFor(() => JSON.parse(readFileSync(saved, "utf8")).id === record.id, "its text");
      };
      await exportApi(slashed, "mock-api-v1-v2-pedidos-ñandú.json");
      // Cut at 250 bytes would split a "ñ": the name keeps 249 and its extension.
      await exportApi(long, "mock-catálogo-" + "ñ".repeat(117) + ".json");
      await user.toggleTheme();
      // Numbered, the stem gives way to the number.
      await exportApi(long, "mock-catálogo-" + "ñ".repeat(115) + " (1).json");
      await app.screenshot("download-notice-dark");
      for (const name of files(folder)) assert.ok(Buffer.byteLength(name) <= 255, name);
      assert.match(
        app.stderr(),
        /Download saved to .*Descargas ñ\/mock-api-v1-v2-pedidos-ñandú\.json/,
      );
    } finally {
      await app.quit();
      await backend.close();
    }
  },
);

test("a download that cannot be saved says why", { timeout: 120000 }, async () => {
  const root = mkdtempSync(join(tmpdir(), "varqo-downloads-"));
  // The download folder would have to be made inside a file.
  writeFileSync(join(root, "archivo"), "");
  const folder = join(root, "archivo", "Descargas");
  const app = await launchApp({ env: { VARQO_DOWNLOAD_DIR: folder } });
  try {
    const { driver } = app;
    await steps(app).enterAsGuest();
    await offer(driver, "request.py");
    assert.equal(
      await notice(driver, "alert", "request.py"),
      `No se pudo guardar el archivorequest.pyNo se pudo crear la carpeta de descargas: ${folder}`,
    );
    await app.screenshot("download-failed-light");
    await (await driver.findElement(By.css('[aria-label="Descarga"] button'))).click();
    await waitFor(
      async () => (await driver.findElements(By.css('[aria-label="Descarga"]'))).length === 0,
      "the notice to close",
    );
    assert.match(app.stderr(), /Download not saved: cannot make the folder/);
  } finally {
    await app.quit();
  }
});

// sysfs takes no new file from anyone, whatever the mode bits say: a folder
// that cannot be written in even for root, who runs these tests.
test("a download into a folder that cannot be written says so", { timeout: 120000 }, async () => {
  const folder = "/sys/kernel";
  const app = await launchApp({ env: { VARQO_DOWNLOAD_DIR: folder } });
  try {
    const { driver } = app;
    await steps(app).enterAsGuest();
    await offer(driver, "request.py");
    assert.equal(
      await notice(driver, "alert", "request.py"),
      `No se pudo guardar el archivorequest.pyNo se puede escribir en la carpeta de descargas: ${folder}`,
    );
    assert.match(
      app.stderr(),
      /Download not saved: cannot write in the folder \/sys\/kernel: (Permission denied|Operation not supported)/,
    );
  } finally {
    await app.quit();
  }
});
