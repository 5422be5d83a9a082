import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { test } from "node:test";
import {
  appTest,
  closeLikeWindowManager,
  By,
  fakeService,
  launchApp,
  runBinary,
  secretToolLookup,
  sleep,
  until,
  waitFor,
  writeSettings,
} from "./harness.mjs";

appTest("the window opens at 1000x650 titled Varqo and shows the onboarding", async (app) => {
  const { driver } = app;
  await app.ready();
  assert.equal(await driver.getTitle(), "Varqo");
  const size = await driver.executeScript("return [window.innerWidth, window.innerHeight]");
  assert.deepEqual(size, [1000, 650]);
  await driver.wait(until.elementLocated(By.xpath("//*[text()='01']")), 10000);
  assert.match(await app.text(), /Visual API Builder/);
  const settings = await driver.executeScript("return window.__VARQO_SETTINGS__");
  assert.equal(settings.backendEndpoint, `${app.backend.url}/v1`);
  assert.equal(settings.githubApiBase, app.backend.url);
  // Fonts come from the configured (loopback) host, never the real service.
  await waitFor(() => app.backend.hits.some((h) => h.startsWith("/css2?")), "the font sheet");
  // The onboarding shows because the backend said there is no session, not
  // because the question never reached it.
  assert.ok(app.backend.answered.includes("OPTIONS /v1/account 204"), app.backend.answered);
  assert.ok(app.backend.answered.includes("GET /v1/account 401"), app.backend.answered);
});

appTest("the onboarding videos play from the app scheme", async (app) => {
  const { driver } = app;
  await app.ready();
  await driver.findElement(By.css("[aria-label='Go to slide 2']")).click();
  const video = await waitFor(
    () =>
      driver.executeScript(`
        const v = document.querySelector("video");
        if (!v) return null;
        if (v.error) return { error: v.error.code };
        return v.readyState >= 2 ? { ready: v.readyState, width: v.videoWidth } : null;`),
    "slide 2's video to have a frame",
    20000,
  );
  assert.ok(!video.error, `the video failed with MediaError ${video.error}`);
  assert.ok(video.width > 0);

  // Ranged requests of the app's own files are answered as an HTTP server would.
  const ranged = (range) =>
    driver.executeAsyncScript(
      `const [range, done] = arguments;
       fetch("/video-slide2.mp4", { headers: { Range: range } }).then(
         (r) => r.arrayBuffer().then((b) => done({
           status: r.status, length: b.byteLength, type: r.headers.get("content-type"),
           range: r.headers.get("content-range"), accept: r.headers.get("accept-ranges") })),
         (e) => done(String(e)));`,
      range,
    );
  const size = readFileSync(
    join(dirname(new URL(import.meta.url).pathname), "../../ui/public/video-slide2.mp4"),
  ).length;
  assert.deepEqual(await ranged("bytes=100-199"), {
    status: 206,
    length: 100,
    type: "video/mp4",
    range: `bytes 100-199/${size}`,
    accept: "bytes",
  });
  assert.deepEqual(await ranged("bytes=-10"), {
    status: 206,
    length: 10,
    type: "video/mp4",
    range: `bytes ${size - 10}-${size - 1}/${size}`,
    accept: "bytes",
  });
  const beyond = await ranged(`bytes=${size}-`);
  assert.equal(beyond.status, 416);
  assert.equal(beyond.range, `bytes */${size}`);
});

appTest("a page outside the app origin cannot run commands", async (app) => {
  const { driver } = app;
  const target = await fakeService({ "/": "target" });
  const outside = await fakeService({
    "/page": { body: "<!doctype html><title>outside</title><p>outside</p>", type: "text/html" },
  });
  try {
    await app.ready();
    await driver.get(`${outside.url}/page`);
    await waitFor(async () => (await driver.getTitle()) === "outside", "the outside page");
    const input = { url: `${target.url}/`, method: "GET", headers: [] };
    for (const [name, args] of [
      ["make_request", { input }],
      ["plugin:credentials|read", { name: "varqo-ai-key" }],
      ["plugin:window|destroy", {}],
    ]) {
      assert.deepEqual(await app.invoke(name, args), {
        ok: false,
        value: `Command ${name} not allowed by ACL`,
      });
    }
    await sleep(300);
    assert.deepEqual(target.hits, [], "nothing ran");
    // Settings (client secrets among them) are only given to the app's own page.
    assert.equal(
      await driver.executeScript("return typeof window.__VARQO_SETTINGS__"),
      "undefined",
    );
  } finally {
    await target.close();
    await outside.close();
  }
});

appTest(
  "the page's console reaches the app's standard error, from its own pages only",
  async (app) => {
    const { driver } = app;
    const outside = await fakeService({
      "/page": { body: "<!doctype html><title>outside</title><p>outside</p>", type: "text/html" },
    });
    try {
      await app.ready();
      await driver.executeScript(`
      console.error("[varqo] close handler:", new Error("boom"), { kind: "server" });
      console.warn("two\\nlines");
      console.log("escape \\u001b[31m");`);
      await waitFor(() => app.stderr().includes("escape"), "the console lines on stderr");
      const own = app.stderr();
      assert.match(own, /^page console\.error: \[varqo\] close handler: Error: boom$/m);
      assert.match(own, /\{"kind":"server"\}$/m);
      assert.match(own, /^page console\.warn: two\nlines$/m);
      assert.match(own, /^page console\.log: escape \uFFFD\[31m$/m);

      // An outside page gets no copy and cannot hand lines to the native side.
      await driver.get(`${outside.url}/page`);
      await waitFor(async () => (await driver.getTitle()) === "outside", "the outside page");
      await driver.executeScript(`
      console.error("outside console");
      document.dispatchEvent(new CustomEvent("__varqo_console", {
        detail: JSON.stringify({ level: "error", text: "outside event" }) }));`);
      await driver.navigate().back();
      await app.ready();
      await driver.executeScript('console.info("back home")');
      await waitFor(() => app.stderr().includes("page console.info: back home"), "the marker");
      assert.doesNotMatch(app.stderr(), /outside/);
    } finally {
      await outside.close();
    }
  },
);

appTest("malformed and oversized calls are refused and the bridge keeps working", async (app) => {
  const { driver } = app;
  await app.ready();
  const notObject =
    "invalid args for command `make_request`: the arguments must be a JSON object of valid UTF-8 text";
  assert.deepEqual(await app.invoke("make_request", [1, 2]), { ok: false, value: notObject });
  assert.deepEqual(await app.invoke("make_request", { input: "\ud800" }), {
    ok: false,
    value: notObject,
  });
  const big = await driver.executeAsyncScript(`
    const done = arguments[0];
    window.__VARQO_IPC__.invoke("make_request", { input: "x".repeat(65 * 1024 * 1024) })
      .then(() => done("resolved"), (value) => done(value));`);
  assert.equal(big, "Command bridge refused a call larger than 64 MiB");
  assert.deepEqual(await app.invoke("no_such_command"), {
    ok: false,
    value: "Command no_such_command not found",
  });
  assert.deepEqual(await app.invoke("plugin:window|set_title", { title: "x" }), {
    ok: false,
    value: "Command plugin:window|set_title not allowed by ACL",
  });
});

appTest("unknown paths serve the page and the policy limits connections", async (app) => {
  const { driver } = app;
  const open = await fakeService({ "/ping": "pong" });
  try {
    await app.ready();
    const missing = await app.fetchFromPage("/missing");
    assert.equal(missing.status, 200);
    assert.equal(missing.type, "text/html");
    assert.match(missing.body, /<div id="root">/);

    // Any port of 127.0.0.1 is admitted; another host (even on loopback) is not.
    const allowed = await app.fetchFromPage(`${open.url}/ping`);
    assert.equal(allowed.body, "pong");
    assert.equal(await app.fetchFromPage(`http://localhost:${open.port}/ping`), "blocked");
    assert.deepEqual(open.hits, ["/ping"]);

    await driver.get("varqo://app/missing");
    await app.ready();
    assert.equal(await driver.getTitle(), "Varqo");
  } finally {
    await open.close();
  }
});

appTest("credentials written by the page live in the Secret Service only", async (app) => {
  const { driver } = app;
  await app.ready();
  const name = `varqo-e2e-${process.pid}`;
  assert.deepEqual(await app.invoke("plugin:credentials|read", { name }), {
    ok: true,
    value: null,
  });
  assert.deepEqual(await app.invoke("plugin:credentials|write", { name, value: "sk-e2e-secret" }), {
    ok: true,
    value: null,
  });
  assert.equal(await secretToolLookup(name), "sk-e2e-secret");
  assert.deepEqual(await app.invoke("plugin:credentials|read", { name }), {
    ok: true,
    value: "sk-e2e-secret",
  });
  const stored = await driver.executeScript("return JSON.stringify(Object.entries(localStorage))");
  assert.ok(!stored.includes("sk-e2e-secret"), "never in local storage");
  assert.deepEqual(await app.invoke("plugin:credentials|delete", { name }), {
    ok: true,
    value: null,
  });
  assert.equal(await secretToolLookup(name), null);
});

const windowGone = (driver) =>
  waitFor(
    () =>
      driver.getTitle().then(
        () => false,
        () => true,
      ),
    "the window to close",
  );

appTest("closing with no close listener closes the window at once", async (app) => {
  await app.ready();
  assert.ok(closeLikeWindowManager() > 0, "the window is on the display");
  await windowGone(app.driver);
});

appTest("a close listener keeps the window open and hears the request", async (app) => {
  const { driver } = app;
  await app.ready();
  await driver.executeScript(
    "window.__VARQO_ON_CLOSE_REQUESTED__ = () => { window.__asked = (window.__asked || 0) + 1; };",
  );
  assert.equal((await app.invoke("plugin:event|listen", { event: "close-requested" })).ok, true);
  closeLikeWindowManager();
  await waitFor(() => driver.executeScript("return window.__asked === 1"), "the close handler");
  // The page's own close command raises the request again.
  await app.invoke("plugin:window|close");
  await waitFor(() => driver.executeScript("return window.__asked === 2"), "the second request");
  assert.equal(await driver.getTitle(), "Varqo");
  // A reload forgets the listener: the next close request closes. Not awaited:
  // the window may be gone before the call's answer reaches the driver.
  await driver.navigate().refresh();
  await app.ready();
  await driver.executeScript(
    "setTimeout(() => window.__VARQO_IPC__.invoke('plugin:window|close', {}), 200)",
  );
  await windowGone(driver);
});

appTest("destroy closes the window without a close request", async (app) => {
  const { driver } = app;
  await app.ready();
  await driver.executeScript(
    "window.__VARQO_ON_CLOSE_REQUESTED__ = () => { window.__asked = 1; };",
  );
  await app.invoke("plugin:event|listen", { event: "close-requested" });
  // The listener would keep the window open if destroy raised a close request.
  await driver.executeScript(
    "setTimeout(() => window.__VARQO_IPC__.invoke('plugin:window|destroy', {}), 200)",
  );
  await windowGone(driver);
});

const openerLog = join(mkdtempSync(join(tmpdir(), "varqo-opener-")), "opened.txt");
const openerCommand = join(dirname(openerLog), "opener.sh");
writeFileSync(openerCommand, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openerLog}'\n`, { mode: 0o755 });

appTest(
  "new-window links to outside schemes open in the system handler",
  async (app) => {
    const { driver } = app;
    await app.ready();
    await driver.executeScript(`
      for (const [id, href, target] of [
        ["blank", "https://reactflow.dev/?a=1&b=$(id)", "_blank"],
        ["same", "https://example.com/same-window", ""],
        ["file", "file:///etc/hostname", "_blank"],
        ["mail", "mailto:someone@example.com", "_blank"],
      ]) {
        const a = document.createElement("a");
        a.id = id; a.href = href; a.target = target; a.textContent = id;
        document.body.prepend(a);
      }
      document.getElementById("same").addEventListener("click", (e) => e.preventDefault());`);
    for (const id of ["blank", "same", "file", "mail"]) await driver.findElement(By.id(id)).click();
    await waitFor(
      () => existsSync(openerLog) && readFileSync(openerLog, "utf8").split("\n").length >= 3,
      "the opener to run twice",
    );
    await sleep(300);
    assert.deepEqual(readFileSync(openerLog, "utf8").trim().split("\n"), [
      "https://reactflow.dev/?a=1&b=$(id)",
      "mailto:someone@example.com",
    ]);
    assert.equal(await driver.getTitle(), "Varqo", "the page stays where it is");
  },
  { env: { VARQO_OPENER_COMMAND: openerCommand } },
);

appTest(
  "the development switch loads the page from the development server",
  async (app, { devServer }) => {
    await app.ready();
    assert.equal(await app.driver.getTitle(), "dev");
    assert.deepEqual(devServer.hits.slice(0, 1), ["/"]);
    // The development server's origin is then the application's own.
    assert.equal(
      (await app.invoke("plugin:event|unlisten", { event: "close-requested" })).ok,
      true,
    );
    assert.equal(
      await app.driver.executeScript("return window.__VARQO_SETTINGS__.backendEndpoint"),
      `${app.backend.url}/v1`,
    );
  },
  {
    fakes: {
      devServer: () =>
        fakeService({
          "/": {
            body: "<!doctype html><title>dev</title><div id=root><p>dev page</p></div>",
            type: "text/html",
          },
        }),
    },
    launch: ({ devServer }) => ({ env: { VARQO_DEV_URL: `${devServer.url}/` } }),
  },
);

test("local storage survives a restart", { timeout: 90000 }, async () => {
  const first = await launchApp();
  try {
    await first.ready();
    await first.driver.executeScript("localStorage.setItem('varqo-theme', 'dark')");
  } finally {
    await first.quit();
  }
  const second = await launchApp({ home: first.home });
  try {
    await second.ready();
    assert.equal(
      await second.driver.executeScript("return localStorage.getItem('varqo-theme')"),
      "dark",
    );
    await second.driver.executeScript("localStorage.removeItem('varqo-theme')");
  } finally {
    await second.quit();
  }
});

test("start-up failures go to stderr with exit status 101", async () => {
  const missing = await runBinary({ VARQO_SETTINGS_FILE: "/nonexistent/varqo-settings.json" });
  assert.equal(missing.code, 101);
  assert.match(
    missing.stderr,
    /unable to read installation settings \/nonexistent\/varqo-settings.json/,
  );
  assert.match(missing.stderr, /the generated application context failed during its creation/);

  const badUrl = writeSettings("http://127.0.0.1:1", { openaiApiBase: "not-an-address" });
  const invalid = await runBinary({ VARQO_SETTINGS_FILE: badUrl });
  assert.equal(invalid.code, 101);
  assert.match(invalid.stderr, /setting `openaiApiBase` must be an http or https address/);
});
