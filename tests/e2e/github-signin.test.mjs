// The GitHub button on the real app: the backend's own OAuth sign-in runs in
// the login window (the fake backend plays the provider's consent), the
// session's GitHub token lands in the Secret Service, and the account the
// backend made opens with no password.
import assert from "node:assert/strict";
import { test } from "node:test";
import { fakeBackend, launchApp, secretToolLookup, writeSettings } from "./harness.mjs";
import { steps } from "./steps.mjs";

test(
  "GitHub sign-in goes through the backend and keeps the token in the credential store",
  { timeout: 120000 },
  async () => {
    const token = "gho_e2e_token";
    const backend = await fakeBackend();
    backend.setProviderIdentity("github", {
      email: "Octo@Example.com",
      name: "Octo",
      accessToken: token,
    });
    // The login window takes the session from the console's success address.
    const settings = writeSettings(backend.url, { backendConsoleBase: "https://localhost" });
    const app = await launchApp({ backend, settings });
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
      assert.equal(account?.name, "Octo");
      assert.equal(backend.sessionCount(account.$id), 1);
      assert.ok(backend.hits.some((h) => h.startsWith("/v1/account/sessions/oauth2/github?")));
      assert.ok(!app.stderr().includes(token), "the token reached a log");
    } finally {
      await app.quit();
      await backend.close();
    }
  },
);
