// The backend sign-in's login window, on the real app: the pair comes only
// from the backend's own redirect to the sign-in's return address (never from
// a page that redirects, scripts or links there itself), each window keeps
// its cookies to itself, a page that cannot load ends the sign-in at once,
// and a window given up closes. The page's own bridge calls are refused in
// the window's name.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { appTest, fakeService, sleep, waitFor } from "./harness.mjs";
import { steps } from "./steps.mjs";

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

const returnAddress = "http://localhost/varqo-sign-in/success?state=E2E0123456789abc";

/**
 * A page of another site in the login window: calls a command through the
 * bridge, reports the outcome, waits for the test's go-ahead, then tries to
 * hand the app a pair of its own at the return address with `how`: a server
 * redirect of its own, a script navigation, or a link to a new window that
 * the test clicks (the whole page is that link).
 */
function forgerPage(how, forged) {
  const leave =
    how === "redirect"
      ? `location.href = "/forge";`
      : how === "script"
        ? `location.assign(${JSON.stringify(forged)});`
        : "";
  const link =
    how === "new-window"
      ? `<a target="_blank" href="${forged}" style="position:fixed;inset:0">Continuar</a>`
      : "";
  return `<!doctype html><title>Otro sitio</title><p>Otro sitio</p>${link}<script>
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
    await fetch("/left", { method: "POST" });
  })();
  </script>`;
}

/**
 * Another site, whose pages try to forge the pair; `reports` gathers what the
 * pages report, and they go on once `proceed` is set.
 */
async function otherSite() {
  const forged = `${returnAddress}&userId=forged-user&secret=forged-secret`;
  const reports = [];
  const service = await fakeService({
    "/redirect-page": { body: forgerPage("redirect"), type: "text/html" },
    "/script-page": { body: forgerPage("script", forged), type: "text/html" },
    "/new-window-page": { body: forgerPage("new-window", forged), type: "text/html" },
    "/forge": (req, res) => {
      res.writeHead(302, { location: forged });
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
    "/proceed": (req, res) => res.end(service.proceed ? "yes" : "no"),
    "/left": (req, res) => res.end("ok"),
  });
  return Object.assign(service, { reports, proceed: false });
}

appTest(
  "the login window takes the pair from the backend's redirect and from nothing else",
  async (app, { other }) => {
    const { backend } = app;
    const { reports } = other;
    await app.ready();
    await app.driver.manage().setTimeouts({ script: 60000 });
    const withReturn = (page) => `${other.url}${page}?success=${encodeURIComponent(returnAddress)}`;

    for (const page of ["/redirect-page", "/script-page", "/new-window-page"]) {
      other.proceed = false;
      const before = reports.length;
      const answer = app.invoke("start_oauth_webview", { url: withReturn(page) });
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

      other.proceed = true;
      if (page === "/new-window-page")
        xdotool(["mousemove", "--window", window.id, "400", "350", "click", "1"]);
      await waitFor(
        () => other.hits.filter((h) => h === "/left").length > 0 || page !== "/redirect-page",
        "the page to leave",
      );
      await sleep(1500);
      // Nothing was handed over: the sign-in still waits, until it is given up.
      assert.equal(loginWindows().length, 1, `${page}: the window waits on`);
      assert.deepEqual(await app.invoke("cancel_oauth_webview"), { ok: true, value: null });
      assert.deepEqual(await answer, {
        ok: false,
        value: { kind: "not_found", message: "Inicio de sesión cancelado" },
      });
      await waitFor(() => loginWindows().length === 0, "the login window to close");
    }
    assert.ok(!other.hits.includes("/ran"), "the refused command did not run");
    assert.match(app.stderr(), /return address was reached/);

    // The backend's own road hands the pair over.
    backend.setProviderIdentity("github", { email: "octo@example.com", name: "Octo" });
    const token =
      `${backend.endpoint}/account/tokens/oauth2/github?project=${backend.project}` +
      `&success=${encodeURIComponent(returnAddress)}`;
    const answer = await app.invoke("start_oauth_webview", { url: token });
    assert.equal(answer.ok, true, JSON.stringify(answer));
    assert.equal(answer.value.userId, backend.userByEmail("octo@example.com").$id);
    assert.match(answer.value.secret, /^[0-9a-f]{64}$/);
    await waitFor(() => loginWindows().length === 0, "the login window to close");
  },
  { timeout: 150000, fakes: { other: otherSite } },
);

appTest(
  "provider sign-in: each window has its own cookies, a closed backend fails at once, Cancelar closes",
  async (app) => {
    const { driver, backend } = app;
    const user = steps(app);
    await app.ready();
    await (await user.byText("Saltar", "button")).click();

    // Nadia signs in with GitHub; the provider remembers her in the window's jar.
    backend.setProviderIdentity("github", { email: "nadia@example.com", name: "Nadia" });
    await (await user.byText("GitHub", "button")).click();
    await user.byText("Get Started", "h2");
    const nadia = backend.userByEmail("nadia@example.com");
    assert.equal(backend.sessionCount(nadia.$id), 1);
    await user.signOut();
    await waitFor(() => backend.sessionCount(nadia.$id) === 0, "Nadia's session to end");

    // Ana at the same machine: her own provider login, not Nadia's.
    backend.setProviderIdentity("github", { email: "ana@example.com", name: "Ana" });
    await (await user.byText("GitHub", "button")).click();
    await user.byText("Get Started", "h2");
    const ana = backend.userByEmail("ana@example.com");
    assert.ok(ana, "Ana's own provider login made her account");
    assert.equal(backend.sessionCount(ana.$id), 1);
    assert.equal(backend.sessionCount(nadia.$id), 0);
    await user.signOut();

    // A person who never finishes: "Cancelar" closes the window.
    backend.setProviderIdentity("google", null);
    await (await user.byText("Google", "button")).click();
    await waitFor(() => loginWindows().length === 1, "the login window");
    await (await user.byText("Cancelar", "button")).click();
    await waitFor(() => loginWindows().length === 0, "the login window to close", 5000);

    // The backend cannot be reached: the attempt ends at once, with a word why.
    backend.setDown(true);
    const started = Date.now();
    await (await user.byText("Google", "button")).click();
    await user.byText("No se pudo conectar con el servidor de cuentas");
    assert.ok(Date.now() - started < 15000, `took ${Date.now() - started} ms`);
    await waitFor(() => loginWindows().length === 0, "the login window to close", 5000);
    await app.screenshot("login-unreachable");
  },
  { timeout: 180000 },
);
