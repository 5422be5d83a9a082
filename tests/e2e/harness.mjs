// End-to-end harness: starts WebKitWebDriver and the real app under the
// current X display, fake outside services on 127.0.0.1, and helpers that
// read like what the user does. Every test gets a fresh app process.
import { execFile, execFileSync, spawn } from "node:child_process";
import { mkdtempSync, writeFileSync, mkdirSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import { test } from "node:test";
import { Builder, By, until } from "selenium-webdriver";
import { startFakeBackend } from "../fakes/backend.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, "../..");
export const binary = process.env.VARQO_BINARY ?? join(root, "build/varqo");
const artifacts = join(here, "artifacts");

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Polls `probe` until it answers something truthy; fails with `what` after `timeout` ms. */
export async function waitFor(probe, what, timeout = 15000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ""}`);
}

/**
 * A fake outside service on 127.0.0.1: records every request, answers with
 * CORS "*" so the page may read it, and serves `routes` (path -> body or
 * handler). `hits` lists the paths asked for.
 */
export async function fakeService(routes = {}) {
  const hits = [];
  const server = createServer((req, res) => {
    hits.push(req.url);
    res.setHeader("Access-Control-Allow-Origin", "*");
    const route = routes[req.url.split("?")[0]];
    if (typeof route === "function") return route(req, res);
    if (route === undefined) {
      res.writeHead(404, { "content-type": "text/plain" });
      return res.end("not found");
    }
    res.writeHead(200, { "content-type": route.type ?? "text/plain" });
    res.end(route.body ?? route);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const { port } = server.address();
  return {
    port,
    url: `http://127.0.0.1:${port}`,
    hits,
    // The app keeps its connections alive; they must not hold the close up.
    close: () =>
      new Promise((r) => {
        server.close(r);
        server.closeAllConnections();
      }),
  };
}

/** Installation settings whose every outside address is the loopback fake `base`. */
export function writeSettings(base, overrides = {}) {
  const settings = {
    backendEndpoint: `${base}/v1`,
    backendProject: "0123456789abcdef0123",
    githubClientId: "",
    githubClientSecret: "",
    googleClientId: "",
    googleClientSecret: "",
    backendConsoleBase: base,
    githubWebBase: base,
    githubApiBase: base,
    githubRawBase: base,
    googleAuthBase: base,
    googleTokenBase: base,
    googleApiBase: base,
    geminiApiBase: base,
    openaiApiBase: base,
    fontCssBase: base,
    fontFileBase: base,
    ...overrides,
  };
  const dir = mkdtempSync(join(tmpdir(), "varqo-settings-"));
  const file = join(dir, "varqo-settings.json");
  writeFileSync(file, JSON.stringify(settings, null, 2));
  return file;
}

export async function freePort() {
  const server = createServer();
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

/**
 * The account backend every app run talks to (see tests/fakes/backend.mjs),
 * on the same host as the empty font sheet. Nobody is signed in at first.
 */
export function fakeBackend(options = {}) {
  return startFakeBackend({
    ...options,
    routes: { "/css2": { body: "", type: "text/css" }, ...options.routes },
  });
}

/** A home folder of its own: local storage, cookies and downloads start empty. */
export const freshHome = () => mkdtempSync(join(tmpdir(), "varqo-home-"));

/**
 * The app's per-user folders under `home`, so that no run reads what another
 * run (or the developer's own app) left behind.
 */
function homeEnv(home) {
  return {
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_CONFIG_HOME: join(home, ".config"),
  };
}

/** Whether process `pid` still runs: one that ended but is not yet reaped does not. */
function alive(pid) {
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return false;
  }
}

/**
 * Starts the app through WebKitWebDriver. Answers { driver, backend, home,
 * quit, ... } with helpers; `env` is added to the app's environment and
 * `settings` over the installation settings. Every run gets a fresh home
 * unless `home` (or `env.HOME`) names one, as a restart passes the earlier
 * run's `app.home`. A `backend` given by the caller outlives the app (for a
 * restart against the same one); `executable` replaces the app under test
 * (benchmarks compare builds).
 */
export async function launchApp({
  env = {},
  settings,
  backend: given,
  home,
  executable = binary,
} = {}) {
  const backend = given ?? (await fakeBackend());
  const settingsFile = writeSettings(backend.url, settings);
  const appHome = home ?? env.HOME ?? freshHome();
  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: { ...process.env, ...homeEnv(appHome), VARQO_SETTINGS_FILE: settingsFile, ...env },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let driverLog = "";
  driverProcess.stderr.on("data", (d) => (driverLog += d));
  await waitFor(
    async () => (await fetch(`http://127.0.0.1:${port}/status`)).ok,
    "WebKitWebDriver to listen",
  );
  const capabilities = {
    browserName: "Varqo",
    "webkitgtk:browserOptions": { binary: executable, args: ["--automation"] },
  };
  let driver;
  try {
    driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities(capabilities)
      .build();
  } catch (error) {
    driverProcess.kill();
    if (!given) await backend.close();
    throw new Error(`could not start the app: ${error.message}\n${driverLog}`);
  }
  const app = {
    driver,
    backend,
    settingsFile,
    home: appHome,
    /** Waits until the page's frame has rendered something into #root. */
    async ready() {
      await driver.wait(until.elementLocated(By.css("#root > *")), 15000);
    },
    /**
     * Calls the page bridge from the current page; answers {ok, value}. When
     * no answer comes (the app ended, the script timed out) the rejection
     * names the command, since the driver's own error often says nothing.
     */
    invoke(name, args = {}) {
      return driver
        .executeAsyncScript(
          `const [name, args, done] = arguments;
           if (!window.__VARQO_IPC__) return done({ ok: false, value: "no bridge" });
           window.__VARQO_IPC__.invoke(name, args).then(
             (value) => done({ ok: true, value: value ?? null }),
             (value) => done({ ok: false, value }));`,
          name,
          args,
        )
        .catch((error) => {
          const why = error?.message || error?.name || String(error);
          throw new Error(`app.invoke("${name}") got no answer: ${why}`, { cause: error });
        });
    },
    /** Runs `fetch(url)` in the page; answers the status or "blocked". */
    fetchFromPage(url) {
      return driver.executeAsyncScript(
        `const [url, done] = arguments;
         fetch(url).then((r) => r.text().then((body) => done({ status: r.status, type: r.headers.get("content-type"), body })),
                         () => done("blocked"));`,
        url,
      );
    },
    text: () => driver.findElement(By.css("body")).getText(),
    /** What the app and the driver have written to standard error so far. */
    stderr: () => driverLog,
    /** Process ids of the app (started by the driver) and of its page's web processes. */
    processes() {
      const children = (parent, name) =>
        execFileSync("ps", ["-o", "pid=,comm=", "--ppid", String(parent)], { encoding: "utf8" })
          .trim()
          .split("\n")
          .map((line) => line.trim().split(/\s+/))
          .filter(([, comm]) => comm && comm.startsWith(name))
          .map(([pid]) => Number(pid));
      const [app] = children(driverProcess.pid, "varqo");
      return { app, web: app ? children(app, "WebKitWebProces") : [] };
    },
    async screenshot(name) {
      mkdirSync(artifacts, { recursive: true });
      // The driver's snapshot waits for the next painted frame, and a still
      // page paints none: flicker one invisible pixel while it is taken.
      await driver.executeScript(`
        const tick = document.createElement("div");
        tick.id = "varqo-e2e-tick";
        tick.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none";
        document.body.append(tick);
        let on = false;
        tick.dataset.timer = setInterval(() => {
          tick.style.background = (on = !on) ? "rgba(0,0,0,0.01)" : "transparent";
        }, 16);`);
      try {
        const png = await driver.takeScreenshot();
        writeFileSync(join(artifacts, `${name.replace(/[^\w.-]+/g, "_")}.png`), png, "base64");
      } finally {
        await driver.executeScript(`
          const tick = document.getElementById("varqo-e2e-tick");
          if (tick) { clearInterval(Number(tick.dataset.timer)); tick.remove(); }`);
      }
    },
    async quit() {
      let pid;
      try {
        pid = app.processes().app;
      } catch {
        // No app under the driver: nothing of it to wait for.
      }
      try {
        await driver.quit();
      } catch {
        // The app may already have ended (window closed).
      }
      // A page that crashed took the driver's session along, and the driver
      // then cannot end the app: it must not outlive the test.
      if (pid && !(await waitFor(() => !alive(pid), "the app to end", 5000).catch(() => false))) {
        try {
          process.kill(pid, "SIGTERM");
        } catch {
          // It ended meanwhile.
        }
      }
      driverProcess.kill();
      if (!given) await backend.close();
    },
  };
  return app;
}

/**
 * A test that gets a fresh app and leaves a screenshot behind when it fails.
 * `fakes` names what the test stands up around the app, each as a function
 * that starts it: they start in order before the app, reach `body` as its
 * second argument, and those that can close do so once the app has quit.
 * `options` go to launchApp, but `timeout`, the test's own limit, and
 * `launch`, which answers more of them from the fakes (their addresses for
 * the app's settings or environment).
 */
export function appTest(name, body, { timeout = 90000, fakes = {}, launch, ...options } = {}) {
  test(name, { timeout }, async () => {
    const started = {};
    try {
      for (const [key, start] of Object.entries(fakes)) started[key] = await start();
      const app = await launchApp({ ...options, ...launch?.(started) });
      try {
        await body(app, started);
      } catch (error) {
        await app.screenshot(name).catch(() => {});
        throw error;
      } finally {
        await app.quit();
      }
    } finally {
      for (const fake of Object.values(started).reverse()) await fake?.close?.();
    }
  });
}

/** Runs the executable directly (no driver); answers { code, stderr }. */
export function runBinary(env) {
  return new Promise((done) => {
    execFile(
      binary,
      [],
      { env: { ...process.env, ...env }, timeout: 20000 },
      (error, _out, stderr) => done({ code: error ? error.code : 0, stderr }),
    );
  });
}

/** Whether the X window `id` is a dialog over another window (false once it is gone). */
function isTransient(id) {
  try {
    return execFileSync("xprop", ["-id", id, "WM_TRANSIENT_FOR"], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    }).includes("(WINDOW)");
  } catch {
    return false;
  }
}

let wmCloseTool;
/**
 * Presses the window manager's close button of the app's window "Varqo" (not
 * of a dialog over it, which bears the same title).
 */
export function closeLikeWindowManager() {
  if (!wmCloseTool) {
    wmCloseTool = join(mkdtempSync(join(tmpdir(), "varqo-wm-")), "wm_close");
    execFileSync("cc", ["-O1", "-o", wmCloseTool, join(here, "wm_close.c"), "-lX11"]);
  }
  const ids = execFileSync("xdotool", ["search", "--name", "^Varqo$"], { encoding: "utf8" })
    .trim()
    .split("\n")
    .filter((id) => id && !isTransient(id));
  for (const id of ids) execFileSync(wmCloseTool, [id]);
  return ids.length;
}

/**
 * The X window of the app's own dialog (alert, confirm or prompt) shown over
 * window "main" now, if any: a visible "Varqo" window transient for another.
 */
export function shownDialog() {
  let ids;
  try {
    ids = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Varqo$"], {
      encoding: "utf8",
    });
  } catch {
    return undefined; // none at all
  }
  return ids.trim().split("\n").find(isTransient);
}

/** Waits for the app's dialog; answers its X window. */
export const dialogWindow = () => waitFor(shownDialog, "the app's dialog");

/** Presses `keys` (xdotool's key names) in the dialog window `id`, as the keyboard does. */
export function dialogKeys(id, ...keys) {
  execFileSync("xdotool", ["windowfocus", "--sync", id]);
  execFileSync("xdotool", ["key", "--clearmodifiers", ...keys]);
}

/** Types `text` into the dialog window `id`. */
export function dialogType(id, text) {
  execFileSync("xdotool", ["windowfocus", "--sync", id]);
  execFileSync("xdotool", ["type", "--delay", "30", text]);
}

/** What an app started with this in its `env` shows to assistive tools. */
export const accessibleEnv = { GTK_A11Y: undefined, NO_AT_BRIDGE: undefined };

/**
 * The app's open dialogs as the accessibility tree shows them: [{ title,
 * texts, buttons, entries }]. The app must run with `accessibleEnv`.
 */
export function accessibleDialogs() {
  const out = execFileSync("/usr/bin/python3", [join(here, "dialog_widgets.py")], {
    encoding: "utf8",
    timeout: 20000,
  });
  return JSON.parse(out);
}

let snapshotTool;
/**
 * What the display shows now, read from the X server: { width, height, rgb }
 * with three bytes a pixel, row after row. Works when no driver session is
 * left (after the page's web process died).
 */
export function displayPixels() {
  if (!snapshotTool) {
    snapshotTool = join(mkdtempSync(join(tmpdir(), "varqo-shot-")), "x_snapshot");
    execFileSync("cc", ["-O1", "-o", snapshotTool, join(here, "x_snapshot.c"), "-lX11"]);
  }
  const ppm = execFileSync(snapshotTool, { maxBuffer: 64 << 20 });
  const [head, width, height] = /^P6\n(\d+) (\d+)\n255\n/.exec(ppm.toString("latin1", 0, 32));
  return { width: Number(width), height: Number(height), rgb: ppm.subarray(head.length) };
}

/**
 * Saves what the display shows as artifacts/NAME.png, the window as the user
 * sees it, once the last change has had time to paint and fade in. For
 * screens where the WebDriver screenshot does not complete.
 */
export async function displayShot(name) {
  await sleep(700);
  savePng(name, displayPixels());
}

/** Writes pixels from displayPixels as artifacts/NAME.png. */
export function savePng(name, { width: w, height: h, rgb }) {
  // PNG rows: a filter byte (none) before each row of RGB.
  const raw = Buffer.alloc(h * (w * 3 + 1));
  for (let y = 0; y < h; y++) {
    rgb.copy(raw, y * (w * 3 + 1) + 1, y * w * 3, (y + 1) * w * 3);
  }
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, "latin1");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header.set([8, 2, 0, 0, 0], 8);
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(
    join(artifacts, `${name.replace(/[^\w.-]+/g, "_")}.png`),
    Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      chunk("IHDR", header),
      chunk("IDAT", zlib.deflateSync(raw)),
      chunk("IEND", Buffer.alloc(0)),
    ]),
  );
}

/** Reads a credential of this app from the Secret Service, as another process would. */
export function secretToolLookup(name) {
  return new Promise((done) => {
    execFile("secret-tool", ["lookup", "name", name], (error, stdout) =>
      done(error ? null : stdout),
    );
  });
}

export { By, until, readFileSync };
