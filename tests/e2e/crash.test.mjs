// A page whose web process dies does not leave a frozen window: the app
// says why on standard error and loads the page again, which runs anew.
import assert from "node:assert/strict";
import { test } from "node:test";
import { launchApp, waitFor } from "./harness.mjs";

test("a crashed page is logged and loaded again", { timeout: 90000 }, async () => {
  const app = await launchApp();
  const { app: pid, web } = app.processes();
  try {
    await app.ready();
    assert.ok(pid, "the app's process");
    assert.ok(web.length > 0, "the page's web process");
    // Every start of the page asks the backend for its session.
    const starts = () => app.backend.hits.filter((hit) => hit.startsWith("/v1/account")).length;
    await waitFor(() => starts() > 0, "the page's first start");
    const before = starts();
    for (const id of web) process.kill(id, "SIGKILL");

    await waitFor(
      () => app.stderr().includes('The page of window "main" crashed; loading it again'),
      "the crash reported on standard error",
    );
    // The driver's session ends with the crashed page; the app goes on.
    await waitFor(() => starts() > before, "the page started again", 20000);
    const after = app.processes();
    assert.equal(after.app, pid);
    assert.ok(after.web.length > 0 && after.web.every((id) => !web.includes(id)));
  } finally {
    // The driver cannot end an app whose session the crash closed.
    if (pid) process.kill(pid, "SIGTERM");
    await app.quit();
  }
});
