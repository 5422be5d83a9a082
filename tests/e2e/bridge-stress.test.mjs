// The command bridge under load on the real app: many calls at once, slow,
// failing and timing out, with a reload in the middle. Every call of the
// live page gets its own answer (late ones after make_request's 30-second
// limit included), answers meant for the page that is gone reach nobody,
// and the app keeps running.
import assert from "node:assert/strict";
import { appTest, fakeService, freePort, waitFor } from "./harness.mjs";

/** Starts `calls` in the page without waiting; their outcomes collect in window.__outcomes. */
function startCalls(driver, calls) {
  return driver.executeScript(
    `window.__outcomes = [];
     for (const [i, [name, args]] of arguments[0].entries())
       window.__VARQO_IPC__.invoke(name, args).then(
         (value) => (window.__outcomes[i] = { ok: true, value }),
         (value) => (window.__outcomes[i] = { ok: false, value }));`,
    calls,
  );
}

const outcomes = (driver) => driver.executeScript("return window.__outcomes");

const big = "b".repeat(2 << 20);

/**
 * A service whose /slow answers after 1.5 s, /never not at all and /big with
 * `big`. The answers it holds are dropped when it closes.
 */
async function slowService() {
  const held = [];
  const service = await fakeService({
    "/slow": (req, res) =>
      setTimeout(() => {
        res.writeHead(200, { "content-type": "text/plain" });
        res.end("slow");
      }, 1500),
    "/never": (req, res) => held.push(res),
    "/big": big,
  });
  return {
    ...service,
    close() {
      for (const res of held) res.destroy();
      return service.close();
    },
  };
}

appTest(
  "bridge answers reach the live page through slow, failing and timed-out calls and a reload",
  async (app, { api, closed }) => {
    const { driver } = app;
    await app.ready();
    const request = (url) => ["make_request", { input: { url, method: "GET", headers: [] } }];
    const mix = [];
    for (let i = 0; i < 30; i++) mix.push(request(`${api.url}/slow`));
    for (let i = 0; i < 4; i++) mix.push(request(`${api.url}/never`));
    for (let i = 0; i < 8; i++) mix.push(["no_such_command", {}]);
    for (let i = 0; i < 8; i++) mix.push(["make_request", { input: 5 }]);
    for (let i = 0; i < 6; i++) mix.push(request(`127.0.0.1:${closed}/x`));
    for (let i = 0; i < 4; i++) mix.push(request(`${api.url}/big`));

    // The first page starts everything and is reloaded while it waits.
    await startCalls(driver, mix);
    await waitFor(() => api.hits.filter((h) => h === "/slow").length >= 10, "the first calls");
    await driver.navigate().refresh();
    await app.ready();

    const started = Date.now();
    await startCalls(driver, mix);
    const settled = (list) =>
      list && mix.every((call, i) => call[1].input?.url?.endsWith("/never") || list[i]);
    const first = await waitFor(
      async () => {
        const list = await outcomes(driver);
        return settled(list) ? list : null;
      },
      "the answers of the reloaded page",
      30000,
    );
    mix.forEach(([name, args], i) => {
      const url = args.input?.url ?? "";
      const got = first[i];
      if (url.endsWith("/never")) return;
      if (url.endsWith("/slow")) assert.deepEqual([got.ok, got.value.body], [true, "slow"]);
      else if (url.endsWith("/big")) assert.equal(got.value.body.length, big.length);
      else if (name === "no_such_command")
        assert.deepEqual(got, { ok: false, value: "Command no_such_command not found" });
      else if (args.input === 5)
        assert.match(got.value, /^invalid args `input` for command `make_request`/);
      else assert.equal(got.value.kind, "network");
    });

    // The calls that never get an answer end at make_request's own limit,
    // long after they were sent, and still reach the page.
    const late = await waitFor(
      async () => {
        const list = await outcomes(driver);
        const never = mix.map((c, i) => (c[1].input?.url?.endsWith("/never") ? list[i] : true));
        return never.every(Boolean) ? list : null;
      },
      "the timed-out calls",
      45000,
    );
    assert.ok(Date.now() - started > 25000);
    mix.forEach(([, args], i) => {
      if (!args.input?.url?.endsWith("/never")) return;
      assert.equal(late[i].ok, false);
      assert.equal(late[i].value.kind, "network");
      assert.match(
        late[i].value.message,
        /^Request failed \(GET .*\/never\): error sending request/,
      );
    });

    // Still alive and answering.
    const after = await app.invoke(...request(`${api.url}/slow`));
    assert.deepEqual([after.ok, after.value.body], [true, "slow"]);
    assert.equal(await driver.getTitle(), "Varqo");
  },
  { timeout: 150000, fakes: { api: slowService, closed: freePort } },
);
