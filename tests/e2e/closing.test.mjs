// Closing the window right after typing loses nothing: the group history,
// written after a pause in typing, is written at once when the window is
// asked to close, and is there at the next start.
import assert from "node:assert/strict";
import { test } from "node:test";
import { By, closeLikeWindowManager, launchApp, waitFor } from "./harness.mjs";
import { steps } from "./steps.mjs";

test(
  "a group title typed just before the window closes is in the history at the next start",
  {
    timeout: 120000,
  },
  async () => {
    const app = await launchApp();
    const { app: pid } = app.processes();
    try {
      const user = steps(app);
      await user.enterAsGuest();
      await user.openPalette();
      await user.addFromPalette("url");
      await user.select("url");
      const title = await app.driver.findElement(
        By.css('aside[aria-label="Inspector"] input[placeholder="e.g. Obtener usuario"]'),
      );
      // The focus stays in the field: only the close request writes the last keystrokes.
      await title.sendKeys("Pedidos de la tienda");
      closeLikeWindowManager();
      await waitFor(() => {
        try {
          process.kill(pid, 0);
          return false;
        } catch {
          return true;
        }
      }, "the app to end");
    } finally {
      await app.quit();
    }

    const again = await launchApp({ home: app.home });
    try {
      await again.ready();
      const stored = await again.driver.executeScript(
        "return JSON.parse(localStorage.getItem('varqo-history') ?? '[]').map((e) => e.title)",
      );
      assert.deepEqual(stored, ["Pedidos de la tienda"]);
    } finally {
      await again.quit();
    }
  },
);
