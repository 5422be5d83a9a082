// Asks before closing the window while mock servers run. The dialog is built
// outside React on purpose: it must work whatever screen (or error screen) is
// shown, and its colours are fixed whatever the theme.
import { closeWindow, onCloseRequested } from "../shell/appWindow";
import { DEFAULT_ACTION, holdDialog } from "../shell/dialog";
import { invokeWithTimeout } from "../shell/ipc";
import { clearRunningServers, readRunningServers, type RunningServerEntry } from "./runningServers";

const DIALOG_ID = "varqo-close-guard";
const SVG_NS = "http://www.w3.org/2000/svg";

interface Choices {
  stopAll(): void;
  keepOpen(): void;
  cancel(): void;
}

function element<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  style: string,
  text?: string,
): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  el.style.cssText = style;
  // Server names come from imported or synced data: always text, never markup.
  if (text !== undefined) el.textContent = text;
  return el;
}

function screenIcon(): SVGSVGElement {
  const svg = document.createElementNS(SVG_NS, "svg");
  for (const [k, v] of Object.entries({
    width: "18",
    height: "18",
    viewBox: "0 0 24 24",
    fill: "none",
    stroke: "currentColor",
    "stroke-width": "2",
    "stroke-linecap": "round",
    "stroke-linejoin": "round",
    "aria-hidden": "true",
  })) {
    svg.setAttribute(k, v);
  }
  const screen = document.createElementNS(SVG_NS, "rect");
  for (const [k, v] of Object.entries({ x: "2", y: "3", width: "20", height: "14", rx: "2" })) {
    screen.setAttribute(k, v);
  }
  const stand = document.createElementNS(SVG_NS, "path");
  stand.setAttribute("d", "M8 21h8M12 17v4");
  svg.append(screen, stand);
  return svg;
}

function button(id: string, label: string, colours: string, onClick: () => void) {
  const b = element(
    "button",
    "flex:1 1 0;min-width:120px;padding:8px 12px;border-radius:8px;border:none;" +
      "font-size:13px;font-family:inherit;cursor:pointer;" +
      colours,
    label,
  );
  b.id = id;
  b.type = "button";
  b.addEventListener("click", onClick);
  return b;
}

// The keyboard's release, while the dialog is shown.
let release: (() => void) | null = null;

function showDialog(servers: RunningServerEntry[], choices: Choices): void {
  const overlay = element(
    "div",
    "position:fixed;inset:0;z-index:99999;background:rgba(0,0,0,0.5);display:flex;" +
      "align-items:center;justify-content:center;font-family:system-ui, sans-serif;",
  );
  overlay.id = DIALOG_ID;

  const box = element(
    "div",
    "background:#1e1e2e;color:#cdd6f4;border-radius:12px;padding:24px;width:90%;" +
      "max-width:480px;box-shadow:0 8px 32px rgba(0,0,0,0.4);box-sizing:border-box;",
  );
  box.setAttribute("role", "dialog");
  box.setAttribute("aria-modal", "true");
  box.setAttribute("aria-labelledby", DIALOG_ID + "-title");
  box.tabIndex = -1;

  const heading = element(
    "h2",
    "margin:0 0 8px;font-size:16px;font-weight:600;display:flex;align-items:center;gap:8px;",
  );
  heading.id = DIALOG_ID + "-title";
  heading.append(screenIcon(), document.createTextNode("Servidores activos"));

  const intro = element(
    "p",
    "margin:0 0 12px;font-size:13px;color:#a6adc8;",
    "Tienes APIs de prueba corriendo en diferentes puertos:",
  );

  const list = element(
    "pre",
    "margin:0 0 16px;font-size:12px;background:#11111b;padding:12px;border-radius:8px;" +
      "white-space:pre-wrap;word-break:break-word;",
    servers.map((s) => "  • " + s.name + " → http://localhost:" + s.port).join("\n"),
  );

  const row = element("div", "display:flex;flex-wrap:wrap;gap:8px;");
  const stop = button(
    "ch-stop",
    "Cerrar y detener todas",
    "background:#f38ba8;color:#1e1e2e;font-weight:600;",
    choices.stopAll,
  );
  // Enter closes the window as asked, stopping what would otherwise run on unseen.
  stop.setAttribute(DEFAULT_ACTION, "");
  row.append(
    stop,
    button(
      "ch-keep",
      "Cerrar y mantener abiertas",
      "background:#313244;color:#cdd6f4;",
      choices.keepOpen,
    ),
    button("ch-cancel", "Cancelar", "background:#45475a;color:#cdd6f4;", choices.cancel),
  );

  box.append(heading, intro, list, row);
  overlay.append(box);
  document.body.append(overlay);
  release = holdDialog(overlay, box, { cancel: choices.cancel });
}

function logCloseFailure(error: unknown): void {
  console.error("[varqo] close window:", error);
}

function removeDialog(): void {
  release?.();
  release = null;
  document.getElementById(DIALOG_ID)?.remove();
}

/**
 * Registers the close guard on the main window. Resolves once the listener is
 * registered; rejects when the registration fails.
 */
export async function installCloseGuard(): Promise<void> {
  let unlisten: (() => void) | undefined;
  const stopListening = () => {
    unlisten?.();
    unlisten = undefined;
  };

  unlisten = await onCloseRequested((event) => {
    const servers = readRunningServers();
    if (servers.length === 0) return;
    event.preventDefault();
    // A second close request while the dialog is up keeps the one dialog.
    if (document.getElementById(DIALOG_ID)) return;

    showDialog(servers, {
      stopAll: async () => {
        removeDialog();
        stopListening();
        try {
          await invokeWithTimeout("stop_all_mock_servers");
        } catch (error) {
          // The window stays open and the registry keeps its entries; with the
          // listener gone, the next close request closes without asking.
          console.error("[varqo] stop all mock servers:", error);
          return;
        }
        clearRunningServers();
        closeWindow().catch(logCloseFailure);
      },
      keepOpen: () => {
        removeDialog();
        stopListening();
        closeWindow().catch(logCloseFailure);
      },
      cancel: removeDialog,
    });
  });
}
