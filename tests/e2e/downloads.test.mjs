// Files the page offers are saved by the shell into the download folder
// (here a test folder), under a new numbered name when the name is taken,
// and never anywhere else, whatever name the page suggests. The page says
// where each file went, or why it was not saved.
import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { appTest, By, fakeService, waitFor } from "./harness.mjs";
import { mockApiRecord, steps } from "./steps.mjs";

const files = (folder) => readdirSync(folder).sort();

/** A download folder named `name`, not made yet, alone in a fresh folder. */
const downloadFolder = (name) => join(mkdtempSync(join(tmpdir(), "varqo-downloads-")), name);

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

appTest(
  "downloads land in the download folder and never replace a file",
  async (app, { folder, api }) => {
    const root = dirname(folder);
    const user = steps(app);
    const { driver } = app;
    await user.enterAsGuest();
    await user.buildRequest(`${api.url}/users`);
    await (await user.byText("Volver", "button")).click();
    const panel = await user.openExport();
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
    assert.deepEqual(both.sort(), [first, `${first.slice(0, dot)} (1)${first.slice(dot)}`].sort());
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
  },
  {
    timeout: 120000,
    fakes: {
      folder: () => downloadFolder("Descargas"),
      api: () => fakeService({ "/users": { body: "[]", type: "application/json" } }),
    },
    launch: ({ folder }) => ({ env: { VARQO_DOWNLOAD_DIR: folder } }),
  },
);

appTest(
  "a mock API's export keeps its whole name, shortened to fit, and says so; a failure is said",
  async (app, { folder }) => {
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
  },
  {
    timeout: 120000,
    fakes: { folder: () => downloadFolder("Descargas ñ") },
    // Guests only: the mock manager is open to them and keeps its list locally.
    settings: { backendEndpoint: "" },
    // No locale at all: names are bytes of UTF-8 all the same.
    launch: ({ folder }) => ({
      env: {
        VARQO_DOWNLOAD_DIR: folder,
        LANG: undefined,
        LC_ALL: undefined,
        LC_CTYPE: undefined,
        LANGUAGE: undefined,
      },
    }),
  },
);

appTest(
  "a download that cannot be saved says why",
  async (app, { folder }) => {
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
  },
  {
    timeout: 120000,
    fakes: {
      // The download folder would have to be made inside a file.
      folder: () => {
        const root = mkdtempSync(join(tmpdir(), "varqo-downloads-"));
        writeFileSync(join(root, "archivo"), "");
        return join(root, "archivo", "Descargas");
      },
    },
    launch: ({ folder }) => ({ env: { VARQO_DOWNLOAD_DIR: folder } }),
  },
);

// sysfs takes no new file from anyone, whatever the mode bits say: a folder
// that cannot be written in even for root, who runs these tests.
const unwritable = "/sys/kernel";
appTest(
  "a download into a folder that cannot be written says so",
  async (app) => {
    const { driver } = app;
    await steps(app).enterAsGuest();
    await offer(driver, "request.py");
    assert.equal(
      await notice(driver, "alert", "request.py"),
      `No se pudo guardar el archivorequest.pyNo se puede escribir en la carpeta de descargas: ${unwritable}`,
    );
    assert.match(
      app.stderr(),
      /Download not saved: cannot write in the folder \/sys\/kernel: (Permission denied|Operation not supported)/,
    );
  },
  { timeout: 120000, env: { VARQO_DOWNLOAD_DIR: unwritable } },
);
