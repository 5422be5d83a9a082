// Work the page must finish before it goes away: the window closing, a
// reload, the page being hidden, the account signing out. Writes that wait for a pause in typing are
// finished here, so nothing typed is lost when the window closes.
type Hook = () => void;

const hooks = new Set<Hook>();
let listening = false;

/** Runs every registered hook now; one that throws does not stop the others. */
export function finishBeforeLeaving(): void {
  for (const hook of [...hooks]) {
    try {
      hook();
    } catch (error) {
      console.error("[varqo] before leaving:", error);
    }
  }
}

function onHidden(): void {
  if (document.visibilityState === "hidden") finishBeforeLeaving();
}

/** Registers a hook to run before the page goes away; answers the function that removes it. */
export function beforeLeaving(hook: Hook): () => void {
  hooks.add(hook);
  if (!listening) {
    listening = true;
    window.addEventListener("pagehide", finishBeforeLeaving);
    window.addEventListener("beforeunload", finishBeforeLeaving);
    document.addEventListener("visibilitychange", onHidden);
  }
  return () => void hooks.delete(hook);
}
