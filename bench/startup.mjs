// Cold start of the app to the first paint of the onboarding, and resident
// memory after start, each the median of N runs. Baseline in the same run:
// WebKitGTK's own MiniBrowser showing a one-paragraph local page through the
// same driver, so the figures are ratios over the bare engine.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Builder, By } from "selenium-webdriver";
import { binary, fakeBackend, sleep, waitFor, writeSettings } from "../tests/e2e/harness.mjs";

const runs = Number(process.env.RUNS ?? 5);
const miniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

function childrenOf(pid) {
  try {
    return execFileSync("ps", ["-o", "pid=", "--ppid", String(pid)], { encoding: "utf8" })
      .split("\n")
      .map((s) => Number(s.trim()))
      .filter(Boolean);
  } catch {
    return [];
  }
}

function rssKiB(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/status`, "utf8").match(/^VmRSS:\s+(\d+)/m);
    return line ? Number(line[1]) : 0;
  } catch {
    return 0;
  }
}

async function freePort() {
  const { createServer } = await import("node:net");
  const server = createServer();
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

/** One cold start: fresh HOME, fresh process. Answers { paintMs, uiRssKiB, totalRssKiB }. */
async function coldStart({ browserName, browserBinary, url, env, ready }) {
  const home = mkdtempSync(join(tmpdir(), "varqo-bench-home-"));
  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: { ...process.env, ...env, HOME: home },
    stdio: "ignore",
  });
  try {
    await waitFor(async () => (await fetch(`http://127.0.0.1:${port}/status`)).ok, "driver");
    const started = Date.now();
    const driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName,
        "webkitgtk:browserOptions": { binary: browserBinary, args: ["--automation"] },
      })
      .build();
    try {
      if (url) await driver.get(url);
      // The engine has no paint timing entries: poll for the first shown
      // content, then wait for the frame that paints it.
      while ((await driver.findElements(ready)).length === 0) {
        if (Date.now() - started > 20000) throw new Error("no content after 20 s");
        await sleep(10);
      }
      await driver.executeAsyncScript(
        "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));",
      );
      const paintedAt = Date.now();
      await sleep(1000);
      const [ui] = childrenOf(driverProcess.pid);
      const helpers = childrenOf(ui);
      const uiRss = rssKiB(ui);
      const total = uiRss + helpers.reduce((sum, pid) => sum + rssKiB(pid), 0);
      return { paintMs: paintedAt - started, uiRssKiB: uiRss, totalRssKiB: total };
    } finally {
      await driver.quit().catch(() => {});
    }
  } finally {
    driverProcess.kill();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const backend = await fakeBackend();
const settingsFile = writeSettings(backend.url);
const baselinePage = join(mkdtempSync(join(tmpdir(), "varqo-bench-page-")), "index.html");
writeFileSync(
  baselinePage,
  "<!doctype html><title>baseline</title><h1 id=ready>Visual API Builder</h1>",
);

const subjects = {
  baseline: {
    browserName: "MiniBrowser",
    browserBinary: miniBrowser,
    url: `file://${baselinePage}`,
    env: {},
    ready: By.id("ready"),
  },
  varqo: {
    browserName: "Varqo",
    browserBinary: binary,
    env: { VARQO_SETTINGS_FILE: settingsFile },
    ready: By.xpath("//*[text()='01']"),
  },
};

const results = { baseline: [], varqo: [] };
// Interleaved so that drift of the machine affects both alike.
for (let i = 0; i < runs; i++) {
  for (const [name, subject] of Object.entries(subjects))
    results[name].push(await coldStart(subject));
}
await backend.close();

const summary = {};
for (const [name, list] of Object.entries(results)) {
  summary[name] = {
    paintMs: median(list.map((r) => r.paintMs)),
    uiRssMiB: median(list.map((r) => r.uiRssKiB)) / 1024,
    totalRssMiB: median(list.map((r) => r.totalRssKiB)) / 1024,
  };
}
const fmt = (n) => n.toFixed(1);
console.log(`runs: ${runs} each (median), interleaved`);
for (const [name, s] of Object.entries(summary))
  console.log(
    `${name.padEnd(9)} start→first paint ${fmt(s.paintMs)} ms   RSS ui ${fmt(s.uiRssMiB)} MiB   RSS ui+engine ${fmt(s.totalRssMiB)} MiB`,
  );
const ratio = (key) => fmt(summary.varqo[key] / summary.baseline[key]);
console.log(
  `ratio varqo/baseline: first paint ${ratio("paintMs")}x, RSS ui ${ratio("uiRssMiB")}x, RSS ui+engine ${ratio("totalRssMiB")}x`,
);
