// The GitHub button on the real app: the backend's own OAuth2 sign-in runs in
// the login window on the backend's token road (the fake backend plays the
// provider's consent), and the account the backend made opens with no
// password. A token-made session carries no GitHub token, so none is stored:
// GitHub import links GitHub on its own when it needs to.
import assert from "node:assert/strict";
import { appTest, secretToolLookup } from "./harness.mjs";
import { steps } from "./steps.mjs";

appTest(
  "GitHub sign-in goes through the backend's token road and stores no provider token",
  async (app) => {
    const token = "gho_e2e_token";
    const { backend } = app;
    backend.setProviderIdentity("github", {
      email: "Octo@Example.com",
      name: "Octo",
      accessToken: token,
    });
    const user = steps(app);
    await app.ready();
    // GitHub linked before (the keyring outlives the app): the sign-in leaves it be.
    await app.invoke("plugin:credentials|write", {
      name: "varqo-github-token",
      value: "gho_linked_before",
    });
    await (await user.byText("Saltar", "button")).click();
    await (await user.byText("GitHub", "button")).click();
    await user.byText("Get Started", "h2");

    const account = backend.userByEmail("octo@example.com");
    assert.equal(account?.name, "Octo");
    assert.equal(backend.sessionCount(account.$id), 1);
    assert.ok(backend.hits.some((h) => h.startsWith("/v1/account/tokens/oauth2/github?")));
    assert.ok(backend.answered.includes("POST /v1/account/sessions/token 201"));
    assert.equal(await secretToolLookup("varqo-github-token"), "gho_linked_before");
    const stored = await app.driver.executeScript("return JSON.stringify({ ...localStorage })");
    assert.ok(!stored.includes(token), stored);
    assert.ok(!app.stderr().includes(token), "the token reached a log");
  },
  { timeout: 120000 },
);
