// Files the page offers are saved by the shell into the download folder
// (here a test folder), under a new numbered name when the name is taken,
// and never anywhere else, whatever name the page suggests.
import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { By, fakeService, launchApp, until, waitFor } from "./harness.mjs";
import { steps } from "./steps.mjs";

const files = (folder) => readdirSync(folder).sort();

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
      const code = await panel.findElement(By.css('[data-testid="export-code"] pre:last-child'));
      await waitFor(
        async () => (await code.getText()).includes(`${api.url}/users`),
        "the exported text",
      );
      const text = await code.getText();

      // The user saves the export twice: the second copy gets a numbered name.
      const save = await panel.findElement(By.xpath(".//button[normalize-space()='Descargar']"));
      await save.click();
      const [first] = await waitFor(
        () => (files(folder).length === 1 ? files(folder) : null),
        "the saved file",
      );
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
        await driver.executeScript(
          `const link = document.createElement("a");
         link.href = URL.createObjectURL(new Blob([arguments[0]], { type: "text/plain" }));
         link.download = arguments[0];
         document.body.append(link);
         link.click();
         link.remove();`,
          name,
        );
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
