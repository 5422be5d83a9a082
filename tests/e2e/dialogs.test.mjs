// The page's alert, confirm and prompt open the app's own dialog over the
// main window: titled "Varqo", with Spanish buttons, answered from the
// keyboard (Enter accepts, Escape cancels), legible over both themes.
import assert from "node:assert/strict";
import {
  accessibleDialogs,
  accessibleEnv,
  appTest,
  dialogKeys,
  dialogType,
  dialogWindow,
  displayShot,
  shownDialog,
  waitFor,
} from "./harness.mjs";
import { steps } from "./steps.mjs";

appTest(
  "the page's dialogs are the app's own, in Spanish, answered from the keyboard",
  async (app) => {
    const { driver } = app;
    const user = steps(app);
    await user.enterAsGuest();

    /** Opens a dialog from the page (`call` is its script); answers its X window. */
    const ask = async (call) => {
      await driver.executeScript(
        `window.__answer = undefined; setTimeout(() => { window.__answer = { value: ${call} }; }, 0);`,
      );
      return dialogWindow();
    };
    /** What the page's call answered, once the dialog has gone. */
    const answer = async () => {
      await waitFor(() => !shownDialog(), "the dialog to close");
      return (await waitFor(() => driver.executeScript("return window.__answer"), "the answer"))
        .value;
    };

    const question = '¿Eliminar entorno "dev"?';
    let dialog = await ask(`window.confirm(${JSON.stringify(question)})`);
    assert.deepEqual(accessibleDialogs(), [
      { title: "Varqo", texts: [question, ""], buttons: ["Cancelar", "Aceptar"], entries: [] },
    ]);
    await displayShot("dialog-confirm-light");
    dialogKeys(dialog, "Escape");
    assert.equal(await answer(), false);

    dialog = await ask(`window.confirm(${JSON.stringify(question)})`);
    dialogKeys(dialog, "Return");
    assert.equal(await answer(), true);

    // A prompt shows its default text; the entry's Enter accepts what is typed.
    dialog = await ask(`window.prompt("Nombre de la colección:", "Nueva")`);
    const [prompt] = accessibleDialogs();
    assert.deepEqual(prompt.buttons, ["Cancelar", "Aceptar"]);
    assert.deepEqual(prompt.entries, ["Nueva"]);
    dialogKeys(dialog, "ctrl+a");
    dialogType(dialog, "Favoritos");
    dialogKeys(dialog, "Return");
    assert.equal(await answer(), "Favoritos");
    dialog = await ask(`window.prompt("Nombre de la colección:")`);
    dialogType(dialog, "no llega");
    dialogKeys(dialog, "Escape");
    assert.equal(await answer(), null);

    await user.toggleTheme();
    assert.equal(await user.isDark(), true);
    dialog = await ask(`window.alert("Error al cargar el archivo")`);
    const [alert] = accessibleDialogs();
    assert.equal(alert.title, "Varqo");
    assert.deepEqual(alert.buttons, ["Aceptar"]);
    await displayShot("dialog-alert-dark");
    dialogKeys(dialog, "Return");
    // The page's script goes on past the alert.
    await answer();
  },
  { env: accessibleEnv },
);
