// The backend sign-in's login window, on the real app: a fake provider page
// in it reaches the backend console's success address by a server redirect,
// a script navigation or a new-window link, the navigation hook captures the
// session pair, and the page's own bridge calls are refused in the window's
// name.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";
import { fakeBackend, launchApp, waitFor, writeSettings } from "./harness.mjs";

const title = "Varqo — Iniciar sesión";

// xdotool reads window titles in its own locale's character set: under the C
// locale of a fresh root shell the "—" and "ó" of the title would match nothing.
const xdotool = (args) =>
  execFileSync("xdotool", args, { encoding: "utf8", env: { ...process.env, LC_ALL: "C.UTF-8" } });

/** X windows whose title mentions the login window, with their names and sizes. */
function loginWindows() {
  let ids = [];
  try {
    ids = xdotool(["search", "--name", "Iniciar sesión"]).trim().split("\n").filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
  return ids.map((id) => {
    const name = xdotool(["getwindowname", id]).trim();
    const geometry = xdotool(["getwindowgeometry", id]);
    return { id, name, size: /Geometry: (\d+x\d+)/.exec(geometry)?.[1] };
  });
}

/**
 * A provider page: calls a command through the bridge, reports the outcome,
 * waits for the test's go-ahead, then leaves for `next` with `how`: a server
 * redirect, a script navigation, or a link to a new window that the test
 * clicks (the whole page is that link).
 */
function providerPage(how, next) {
  const leave =
    how === "redirect"
      ? `location.href = "/finish";`
      : how === "script"
        ? `location.assign(${JSON.stringify(next)});`
        : "";
  const link =
    how === "new-window"
      ? `<a target="_blank" href="${next}" style="position:fixed;inset:0">Continuar</a>`
      : "";
  return `<!doctype html><title>Proveedor</title><p>Proveedor de prueba</p>${link}<script>
  (async () => {
    let outcome = "no bridge";
    if (window.__VARQO_IPC__) {
      try {
        await window.__VARQO_IPC__.invoke("make_request", {
          input: { url: location.origin + "/ran", method: "GET", headers: [] } });
        outcome = "ran";
      } catch (error) {
        outcome = typeof error === "string" ? error : JSON.stringify(error);
      }
    }
    outcome += " | settings: " + typeof window.__VARQO_SETTINGS__;
    await fetch("/report", { method: "POST", body: outcome });
    while ((await (await fetch("/proceed")).text()) !== "yes") await new Promise((r) => setTimeout(r, 100));
    ${leave}
  })();
  </script>`;
}

test(
  "the login window captures the session on a redirect, a script navigation and a new window",
  { timeout: 120000 },
  async () => {
    // The hook takes these before they load; nothing serves them.
    const success = (key, secret) =>
      `https://localhost/console/auth/oauth2/success?key=${key}&secret=${secret}&project=p`;

    const reports = [];
    let proceed = false;
    const provider = await fakeBackend({
      routes: {
        "/redirect-page": { body: providerPage("redirect"), type: "text/html" },
        "/script-page": {
          body: providerPage("script", success("user-2", "sec-2")),
          type: "text/html",
        },
        "/new-window-page": {
          body: providerPage("new-window", success("user-3", "sec-3")),
          type: "text/html",
        },
        "/finish": (req, res) => {
          res.writeHead(302, { location: success("user-1", "sec-1") });
          res.end();
        },
        "/report": (req, res) => {
          let body = "";
          req.on("data", (d) => (body += d));
          req.on("end", () => {
            reports.push(body);
            res.end("ok");
          });
        },
        "/proceed": (req, res) => res.end(proceed ? "yes" : "no"),
      },
    });
    const settings = writeSettings(provider.url, { backendConsoleBase: "https://localhost" });
    // No locale at all, as in a fresh machine's root shell: the title still
    // reaches the X server whole.
    const app = await launchApp({ settings, env: { LANG: "", LC_ALL: "", LC_CTYPE: "" } });
    try {
      await app.ready();
      await app.driver.manage().setTimeouts({ script: 60000 });

      for (const [page, pair] of [
        ["/redirect-page", { userId: "user-1", secret: "sec-1" }],
        ["/script-page", { userId: "user-2", secret: "sec-2" }],
        ["/new-window-page", { userId: "user-3", secret: "sec-3" }],
      ]) {
        proceed = false;
        const before = reports.length;
        const answer = app.invoke("start_oauth_webview", { url: `${provider.url}${page}` });
        await waitFor(() => reports.length > before, `the report of ${page}`, 30000);
        assert.equal(
          reports[before],
          "Command make_request not allowed by ACL | settings: undefined",
          "the login window's page gets the refusal and no settings",
        );
        const [window] = loginWindows();
        assert.ok(window, "the login window is open");
        assert.equal(window.name, title);
        assert.equal(window.size, "800x700");

        proceed = true;
        if (page === "/new-window-page")
          xdotool(["mousemove", "--window", window.id, "400", "350", "click", "1"]);
        assert.deepEqual(await answer, { ok: true, value: pair });
        await waitFor(() => loginWindows().length === 0, "the login window to close");
      }
      assert.ok(!provider.hits.includes("/ran"), "the refused command did not run");
    } finally {
      await app.quit();
      await provider.close();
    }
  },
);
