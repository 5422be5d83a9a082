// How the introduction and the main screen look on the real app, in the
// default window and in both themes: nothing overflows, the chosen option
// stands out, and the destructive entry is red.
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { appTest, By, fakeService, waitFor } from "./harness.mjs";
import { steps } from "./steps.mjs";

/** WCAG contrast ratio of two CSS colours given as rgb()/rgba() over opaque ones. */
function contrast(a, b) {
  const luminance = (css) => {
    const [r, g, bl] = css
      .match(/[\d.]+/g)
      .slice(0, 3)
      .map(Number);
    const lin = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(bl);
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

/**
 * Text colour, underline and the opaque background behind each element that
 * `arguments[1]` selects inside `arguments[0]`, as the page computes them.
 */
const COLOURS = `
  const opaque = (el) => {
    for (; el; el = el.parentElement) {
      const bg = getComputedStyle(el).backgroundColor;
      const alpha = bg.startsWith("rgba") ? Number(bg.match(/[\\d.]+/g)[3]) : 1;
      if (alpha === 1) return bg;
    }
    return "rgb(255, 255, 255)";
  };
  return [...arguments[0].querySelectorAll(arguments[1])].map((el) => ({
    text: el.textContent.trim(),
    color: getComputedStyle(el).color,
    underline: getComputedStyle(el).borderBottomColor,
    background: opaque(el),
    pressed: el.getAttribute("aria-pressed") === "true",
  }));`;

/**
 * How far the page sticks out of the window, at its worst over `ms` from now:
 * watched frame by frame inside the page.
 */
async function overflowDuring(driver, ms) {
  await driver.executeScript(
    `const worst = (window.__overflow = { x: 0, y: 0 });
     const end = performance.now() + arguments[0];
     const look = () => {
       const el = document.documentElement;
       worst.x = Math.max(worst.x, el.scrollWidth - el.clientWidth);
       worst.y = Math.max(worst.y, el.scrollHeight - el.clientHeight);
       if (performance.now() < end) requestAnimationFrame(look);
     };
     look();`,
    ms,
  );
  await driver.sleep(ms + 100);
  return driver.executeScript("return window.__overflow");
}

appTest(
  "the introduction fits the default window and screen changes show no scroll bar",
  async (app) => {
    const { driver } = app;
    const user = steps(app);
    await app.ready();
    for (const slide of [1, 2, 3]) {
      await (await user.find(`[aria-label='Go to slide ${slide}']`)).click();
      assert.deepEqual(
        await overflowDuring(driver, 800),
        { x: 0, y: 0 },
        `slide ${slide} overflows`,
      );
    }
    await app.screenshot("introduction-slide-3");
    await (await user.byText("← Anterior", "button")).click();
    await (await user.byText("Saltar", "button")).click();
    assert.deepEqual(await overflowDuring(driver, 700), { x: 0, y: 0 });
    await (await user.byText("Entrar como invitado", "button")).click();
    assert.deepEqual(await overflowDuring(driver, 700), { x: 0, y: 0 });
  },
);

appTest(
  "the main screen in both themes: answers fit the panel, choices stand out, Eliminar is red",
  async (app) => {
    const { driver } = app;
    const server = await fakeService({ "/users": { body: '{"id":1}', type: "application/json" } });
    try {
      const user = steps(app);
      await user.enterAsGuest();
      await user.buildRequest(`${server.url}/users`);
      const repeat = await (
        await user.select("method")
      ).findElement(By.css('input[aria-label="Repetir"]'));
      await repeat.sendKeys(Key.END, Key.BACK_SPACE, "3");
      await user.run();

      for (const dark of [false, true]) {
        if ((await user.isDark()) !== dark) await user.toggleTheme();
        const theme = dark ? "dark" : "light";
        const panel = await user.select("method");
        const header = await user.byText("Respuestas (3)", "h3");

        // The answers' header stays on one line inside the panel, which never scrolls sideways.
        const fit = await driver.executeScript(
          `const [h3, panel] = arguments;
         const body = h3.closest(".overflow-y-auto");
         const edge = body.getBoundingClientRect().right;
         const buttons = [...h3.parentElement.querySelectorAll("button")];
         return {
           lines: Math.round(h3.getBoundingClientRect().height / parseFloat(getComputedStyle(h3).lineHeight)),
           outside: buttons.filter((b) => b.getBoundingClientRect().right > edge + 0.5).map((b) => b.textContent),
           sideways: body.scrollWidth - body.clientWidth,
         };`,
          header,
          panel,
        );
        assert.deepEqual(fit, { lines: 1, outside: [], sideways: 0 }, theme);

        // The chosen body type and authorisation stand out from the others and the ground.
        for (const group of ["Body", "Auth"]) {
          const shown = await driver.executeScript(
            COLOURS,
            panel,
            `[role="group"][aria-label="${group}"] button`,
          );
          const chosen = shown.find((b) => b.pressed);
          assert.ok(chosen, `${theme}: no ${group} choice is pressed`);
          for (const other of shown.filter((b) => !b.pressed)) {
            const ratio = contrast(chosen.color, other.color);
            assert.ok(
              ratio >= 3,
              `${theme} ${group}: ${chosen.text} vs ${other.text} is ${ratio.toFixed(2)}:1`,
            );
          }
          for (const mark of [chosen.color, chosen.underline]) {
            const ratio = contrast(mark, chosen.background);
            assert.ok(
              ratio >= 3,
              `${theme} ${group}: ${chosen.text} on its ground is ${ratio.toFixed(2)}:1`,
            );
          }
        }
        await app.screenshot(`main-screen-${theme}`);

        // "Eliminar" in the node's menu is red, unlike the entries above it.
        const menu = await user.rightClick("url");
        const entries = await driver.executeScript(COLOURS, menu, '[role="menuitem"]');
        const eliminar = entries.find((e) => e.text === "Eliminar");
        const [r, g, b] = eliminar.color.match(/\d+/g).map(Number);
        assert.ok(r > 200 && g < 130 && b < 130, `${theme}: Eliminar is ${eliminar.color}`);
        assert.notEqual(entries.find((e) => e.text === "Duplicar").color, eliminar.color);
        await app.screenshot(`node-menu-${theme}`);
        await (await user.find(".react-flow__pane")).click();
        await waitFor(
          async () => (await driver.findElements(By.css('[role="menu"]'))).length === 0,
          "the menu to close",
        );

        // A dialog closes on Escape.
        const dialogs = async () => (await driver.findElements(By.css('[role="dialog"]'))).length;
        await (await user.find('button[aria-label="Atajos de teclado"]')).click();
        await waitFor(async () => (await dialogs()) === 1, "the shortcuts dialog");
        await waitFor(
          async () =>
            driver.executeScript(
              `return document.querySelector('[role="dialog"]').getAnimations().length === 0`,
            ),
          "the dialog's fade-in to end",
        );
        await app.screenshot(`shortcuts-dialog-${theme}`);
        await driver.actions().sendKeys(Key.ESCAPE).perform();
        await waitFor(async () => (await dialogs()) === 0, "Escape to close the dialog");
      }
    } finally {
      await server.close();
    }
  },
);
