// A page whose web process dies does not leave a frozen window: the app
// says why on standard error and loads the page again, which comes back to
// the workspace as it was. A new start of the app still opens with the
// introduction.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  appTest,
  displayPixels,
  fakeService,
  launchApp,
  savePng,
  sleep,
  waitFor,
} from "./harness.mjs";
import { steps } from "./steps.mjs";

const pageStarts = (app) => app.backend.hits.filter((hit) => hit.startsWith("/v1/account")).length;

/** Share of pixels that differ clearly between two pictures of the display. */
function difference(a, b) {
  let differ = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    const d =
      Math.abs(a.rgb[i] - b.rgb[i]) +
      Math.abs(a.rgb[i + 1] - b.rgb[i + 1]) +
      Math.abs(a.rgb[i + 2] - b.rgb[i + 2]);
    if (d > 48) differ++;
  }
  return differ / (a.rgb.length / 3);
}

/** Kills the page's web processes; answers once the page has started again. */
async function crashPage(app) {
  const { web } = app.processes();
  assert.ok(web.length > 0, "the page's web process");
  const before = pageStarts(app);
  for (const id of web) process.kill(id, "SIGKILL");
  await waitFor(
    () => app.stderr().includes('The page of window "main" crashed; loading it again'),
    "the crash reported on standard error",
  );
  // The driver's session ends with the crashed page; the app goes on.
  await waitFor(() => pageStarts(app) > before, "the page started again", 20000);
  const after = app.processes();
  assert.ok(after.web.length > 0 && after.web.every((id) => !web.includes(id)));
}

appTest("a crashed page is logged and loaded again", async (app) => {
  const { app: pid } = app.processes();
  await app.ready();
  assert.ok(pid, "the app's process");
  await waitFor(() => pageStarts(app) > 0, "the page's first start");
  await crashPage(app);
  assert.equal(app.processes().app, pid);
});

test(
  "a crashed page comes back to the canvas, its panels and environments; a new start does not",
  { timeout: 150000 },
  async () => {
    const api = await fakeService({ "/users": { body: '{"id":7}', type: "application/json" } });
    const app = await launchApp();
    const { app: pid } = app.processes();
    let restarted;
    try {
      const user = steps(app);
      await user.enterAsGuest();
      await user.buildRequest(`${api.url}/users`);
      await user.titleGroup("Usuarios");
      await user.run();
      await waitFor(async () => (await user.answers()).length > 0, "the answer");
      await (await user.find('[aria-label="Entornos"]')).click();
      // Clicked away from every field, and time for the record to be written.
      await app.driver.executeScript("document.activeElement?.blur()");
      await sleep(3000);
      const before = displayPixels();
      savePng("crash-before", before);

      await crashPage(app);
      // The page loads, checks the session, and draws the canvas again.
      let after;
      await waitFor(
        async () => {
          await sleep(500);
          after = displayPixels();
          return difference(before, after) < 0.03;
        },
        "the window to show the workspace as before the crash",
        20000,
      ).catch((error) => {
        savePng("crash-after", after);
        throw new Error(
          `${error.message} (${(difference(before, after) * 100).toFixed(1)}% of pixels differ)`,
        );
      });
      savePng("crash-after", after);
    } finally {
      if (pid) process.kill(pid, "SIGTERM");
      await app.quit();
    }

    // A new start over the same local data: the introduction, an empty canvas.
    try {
      restarted = await launchApp({ home: app.home });
      const user = steps(restarted);
      // Through the introduction ("Saltar") to an empty canvas.
      await user.enterAsGuest();
      assert.equal(await user.nodeCount(), 0);
    } finally {
      await restarted?.quit();
      await api.close();
    }
  },
);
