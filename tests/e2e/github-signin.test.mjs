// The GitHub button on the real app: the native sign-in runs against a fake
// GitHub on loopback (a stand-in browser follows its redirect), the token
// lands in the Secret Service, and the bridge makes and opens the account.
import assert from "node:assert/strict";
import { join } from "node:path";
import { test } from "node:test";
import { fakeBackend, launchApp, root, secretToolLookup, writeSettings } from "./harness.mjs";
import { steps } from "./steps.mjs";

test(
  "GitHub sign-in keeps the token in the credential store and opens the account",
  { timeout: 120000 },
  async () => {
    const token = "gho_e2e_token";
    const backend = await fakeBackend({
      routes: {
        // The person agrees at once: back to the app's callback with a code.
        "/login/oauth/authorize": (req, res) => {
          const url = new URL(req.url, "http://127.0.0.1");
          const back = new URL(url.searchParams.get("redirect_uri"));
          back.searchParams.set("code", "code-1");
          back.searchParams.set("state", url.searchParams.get("state"));
          res.writeHead(302, { location: back.toString() });
          res.end();
        },
        "/login/oauth/access_token": {
          body: JSON.stringify({ access_token: token }),
          type: "application/json",
        },
        "/user/emails": {
          body: JSON.stringify([{ email: "Octo@Example.com", primary: true }]),
          type: "application/json",
        },
        "/user": { body: JSON.stringify({ login: "octo", name: null }), type: "application/json" },
      },
    });
    const settings = writeSettings(backend.url, {
      githubClientId: "gh-client",
      githubClientSecret: "gh-secret",
      passwordPrefix: "E2e-Prefix1",
      passwordFallback: "kiwi",
      passwordSuffix: "#9",
    });
    const app = await launchApp({
      backend,
      settings,
      env: { VARQO_OPENER_COMMAND: join(root, "tests/native/auth/test_browser.sh") },
    });
    try {
      const user = steps(app);
      await app.ready();
      await (await user.byText("Saltar", "button")).click();
      await (await user.byText("GitHub", "button")).click();
      await user.byText("Get Started", "h2");

      assert.equal(await secretToolLookup("varqo-github-token"), token);
      const stored = await app.driver.executeScript("return JSON.stringify({ ...localStorage })");
      assert.ok(!stored.includes(token), stored);
      const account = backend.userByEmail("octo@example.com");
      assert.equal(account?.name, "octo");
      assert.equal(backend.sessionCount(account.$id), 1);
      assert.ok(backend.hits.some((h) => h.startsWith("/login/oauth/access_token")));
      // The derived password and its fixed pieces reach no log.
      for (const secret of ["E2e-Prefix1", "E2e-Prefix1octoexampl#9"])
        assert.ok(!app.stderr().includes(secret), "logged: " + secret);
    } finally {
      await app.quit();
      await backend.close();
    }
  },
);
