// A long session on the real app, round after round, as a user would spend
// it: build a group (a URL node and a GET), name it, set "Repetir" 20, run it
// against a loopback API answering 140 KB, "Guardar", and delete the group;
// then, signed in (the mock manager is for accounts), paste GitHub's 13 MB
// OpenAPI description into "Importar OpenAPI" with a real clipboard paste
// (bench/clipboard.py holds the clipboard, as the program it was copied from
// would), import it and delete the 20 APIs it brings one by one.
// After each round: the resident memory of the page's web process
// (WebKitWebProcess, VmRSS from /proc) and the size of local storage's
// write-ahead log (…localstorage-wal) in the app's data folder.
//
// Each executable given runs the same rounds in a fresh app and home, one
// after the other; the first is the reference. The figure that matters is
// the growth per round after round 3 (a least-squares slope), side by side.
// IMPORT=0 leaves the import out (and enters as a guest).
//
//   node bench/soak.mjs [label=]path/to/varqo ...   (ROUNDS=12 ANSWER_KIB=140 REPEAT=20 IMPORT=1)
import { execFileSync, spawn } from "node:child_process";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { Key } from "selenium-webdriver";
import { By, binary, fakeService, launchApp, until, waitFor } from "../tests/e2e/harness.mjs";
import { steps } from "../tests/e2e/steps.mjs";

const rounds = Number(process.env.ROUNDS ?? 12);
const answerKiB = Number(process.env.ANSWER_KIB ?? 140);
const repeat = Number(process.env.REPEAT ?? 20);
const importing = process.env.IMPORT !== "0";
const executables = (process.argv.slice(2).length ? process.argv.slice(2) : [binary]).map((arg) => {
  const at = arg.indexOf("=");
  return at > 0 ? { label: arg.slice(0, at), path: arg.slice(at + 1) } : { label: arg, path: arg };
});

const MiB = 1 << 20;
const rssMiB = (pid) => {
  const line = readFileSync(`/proc/${pid}/status`, "utf8")
    .split("\n")
    .find((l) => l.startsWith("VmRSS:"));
  return Number(line.split(/\s+/)[1]) / 1024;
};

/** Every file under `dir` whose name ends with `suffix`, with its size. */
function filesEnding(dir, suffix) {
  const found = [];
  const walk = (d) => {
    let entries = [];
    try {
      entries = readdirSync(d, { withFileTypes: true });
    } catch {
      return;
    }
    for (const e of entries) {
      const path = join(d, e.name);
      if (e.isDirectory()) walk(path);
      else if (e.name.endsWith(suffix)) found.push(statSync(path).size);
    }
  };
  walk(dir);
  return found;
}

/** Least-squares slope of ys over their indexes. */
function slope(ys) {
  const n = ys.length;
  if (n < 2) return 0;
  const mx = (n - 1) / 2;
  const my = ys.reduce((a, b) => a + b, 0) / n;
  let num = 0;
  let den = 0;
  ys.forEach((y, x) => {
    num += (x - mx) * (y - my);
    den += (x - mx) ** 2;
  });
  return num / den;
}

const answer = JSON.stringify({
  items: Array.from({ length: Math.ceil((answerKiB * 1024) / 64) }, (_, i) => ({
    id: i,
    name: "usuario-" + String(i).padStart(8, "0") + "-" + "x".repeat(24),
  })),
}).slice(0, answerKiB * 1024 - 2);
const api = await fakeService({ "/users": { body: answer, type: "text/plain" } });

const description = createRequire(import.meta.url).resolve(
  "@octokit/openapi/generated/api.github.com.json",
);
const descriptionChars = readFileSync(description, "utf8").length;
const clipboard = importing
  ? spawn(
      "/usr/bin/python3",
      [fileURLToPath(new URL("clipboard.py", import.meta.url)), description],
      {
        stdio: ["ignore", "pipe", "inherit"],
      },
    )
  : null;
if (clipboard) await new Promise((ready) => clipboard.stdout.once("data", ready));

/** "Importar OpenAPI" with the clipboard pasted in, then every API it brought deleted, one by one. */
async function pasteImport(user, driver) {
  await user.closePalette();
  await user.openMockManager();
  // The history's notice about answers left out may lie over the button.
  await driver.executeScript(
    "arguments[0].click()",
    await user.byText("Importar OpenAPI", "button"),
  );
  const dialog = await user.dialog("Importar OpenAPI");
  const area = await dialog.findElement(By.css("textarea"));
  await area.click();
  await driver.actions().keyDown(Key.CONTROL).sendKeys("v").keyUp(Key.CONTROL).perform();
  // In the box, or (since it keeps long documents aside) shown as pasted.
  await waitFor(
    () =>
      driver.executeScript(
        `const [dialog, chars] = arguments;
         const box = dialog.querySelector("textarea");
         return box ? box.value.length === chars : !!dialog.querySelector('[aria-label="Documento pegado"]');`,
        dialog,
        descriptionChars,
      ),
    "the pasted description",
    60000,
  );
  await (await dialog.findElement(By.xpath(".//button[normalize-space()='Importar']"))).click();
  const report = await user.answerDialog();
  if (!/se importaron 20/.test(report)) throw new Error(`the import said: ${report}`);
  const list = By.css('[aria-label="Lista de APIs"] button:not([aria-label])');
  for (let left = 20; left > 0; left--) {
    await (await driver.findElement(list)).click();
    await (await driver.findElement(By.css('main button[aria-label="Eliminar"]'))).click();
    const question = await user.dialog("Eliminar API");
    await (await question.findElement(By.xpath(".//button[normalize-space()='Eliminar']"))).click();
    await driver.wait(until.stalenessOf(question), 10000);
    await waitFor(
      async () => (await driver.findElements(list)).length === left - 1,
      "the deletion",
    );
  }
  // The notice of the saved flow may lie over the close button.
  await driver.executeScript(
    "arguments[0].click()",
    await driver.findElement(By.css('aside [aria-label="Cerrar"]')),
  );
  await user.byText("Get Started", "h2");
}

async function soak({ label, path }) {
  const app = await launchApp({ executable: path });
  const user = steps(app);
  const { driver } = app;
  const figures = [];
  try {
    if (importing) await user.signIn();
    else await user.enterAsGuest();
    for (let round = 1; round <= rounds; round++) {
      // Each round builds from the sidebar's entries, as the first did.
      if (round > 1 && !importing) await user.closePalette();
      await user.buildRequest(`${api.url}/users`);
      await user.titleGroup("Grupo " + round);
      const panel = await user.select("method");
      const field = await panel.findElement(By.css('input[aria-label="Repetir"]'));
      await field.sendKeys(Key.END, Key.BACK_SPACE, Key.BACK_SPACE, String(repeat));
      await panel.findElement(By.css('[aria-label="Cerrar"]')).click();
      await user.run();
      await user.select("method");
      await waitFor(
        async () => (await user.answers()).length === repeat,
        `${repeat} answers`,
        60000,
      );
      await (await driver.findElement(By.css('aside [aria-label="Cerrar"]'))).click();
      await user.saveFlow();
      const menu = await user.rightClick("url");
      await menu
        .findElement(By.xpath(".//*[@role='menuitem'][normalize-space()='Eliminar']"))
        .click();
      const dialog = await user.dialog("Eliminar grupo");
      await dialog
        .findElement(By.xpath(".//button[normalize-space()='Eliminar todo el grupo']"))
        .click();
      await driver.wait(until.stalenessOf(dialog), 10000);
      await waitFor(async () => (await user.nodeCount()) === 0, "the empty canvas");
      if (importing) await pasteImport(user, driver);
      // Back to the zoom the round started with: the next round zooms out again.
      execFileSync("xdotool", [
        "mousemove",
        "600",
        "350",
        "click",
        "--repeat",
        "8",
        "--delay",
        "40",
        "4",
      ]);
      // Time for the page to settle and collect what it dropped.
      await driver.sleep(1500);
      const { web } = app.processes();
      const rss = web.reduce((sum, pid) => sum + rssMiB(pid), 0);
      const wal = filesEnding(join(app.home, ".local/share"), "localstorage-wal").reduce(
        (a, b) => a + b,
        0,
      );
      figures.push({ rss, wal: wal / MiB });
      console.log(
        `${label} round ${String(round).padStart(2)}: web process ${rss.toFixed(0)} MiB, ` +
          `localstorage-wal ${(wal / MiB).toFixed(2)} MiB`,
      );
    }
  } catch (error) {
    await app.screenshot(`soak-${label}-failed`).catch(() => {});
    throw error;
  } finally {
    await app.quit();
  }
  return figures;
}

const results = [];
try {
  for (const executable of executables) results.push([executable.label, await soak(executable)]);
} finally {
  await api.close();
  clipboard?.kill();
}

console.log(
  `\n${rounds} rounds, ${answerKiB} KiB answers, "Repetir" ${repeat}` +
    (importing ? ", a 13 MB OpenAPI description pasted and imported" : ""),
);
for (const [label, figures] of results) {
  const rss = figures.map((f) => f.rss);
  const later = rss.slice(3);
  console.log(
    `${label}: web process ${rss[0].toFixed(0)} → ${rss[rss.length - 1].toFixed(0)} MiB, ` +
      `growth after round 3 ${slope(later).toFixed(2)} MiB/round; ` +
      `localstorage-wal at the end ${figures[figures.length - 1].wal.toFixed(2)} MiB ` +
      `(largest ${Math.max(...figures.map((f) => f.wal)).toFixed(2)} MiB)`,
  );
}
