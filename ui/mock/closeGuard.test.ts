import userEvent from "@testing-library/user-event";
import { installCloseGuard } from "./closeGuard";
import { fakeBridge } from "./testing";
import { RUNNING_SERVERS_KEY, readRunningServers, type RunningServerEntry } from "./runningServers";

const names = (calls: { name: string }[]) => calls.map((c) => c.name);

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

async function requestClose() {
  const handler = window.__VARQO_ON_CLOSE_REQUESTED__;
  expect(handler).toBeDefined();
  handler!();
  await settle();
}

const dialog = () => document.getElementById("varqo-close-guard");
const click = async (id: string) => {
  (document.getElementById(id) as HTMLButtonElement).click();
  await settle();
};

const servers: RunningServerEntry[] = [
  { id: "mock_1", apiId: "a1", name: "Usuarios", port: 30001 },
  { id: "mock_2", apiId: "a2", name: "Pedidos", port: 30002 },
];

describe("installCloseGuard", () => {
  beforeEach(() => {
    localStorage.clear();
    document.body.innerHTML = "";
  });
  afterEach(() => {
    delete window.__VARQO_IPC__;
    delete window.__VARQO_ON_CLOSE_REQUESTED__;
  });

  it("listens for the close request and rejects when that fails", async () => {
    const calls = fakeBridge();
    await expect(installCloseGuard()).resolves.toBeUndefined();
    expect(names(calls)).toEqual(["plugin:event|listen"]);

    fakeBridge({
      "plugin:event|listen": () => Promise.reject("Command plugin:event|listen not allowed by ACL"),
    });
    await expect(installCloseGuard()).rejects.toBe(
      "Command plugin:event|listen not allowed by ACL",
    );
  });

  it.each([
    ["no registry", null],
    ["an empty registry", "[]"],
    ["an unreadable registry", "{not json"],
  ])("with %s the window closes at once", async (_, stored) => {
    if (stored !== null) localStorage.setItem(RUNNING_SERVERS_KEY, stored);
    const calls = fakeBridge();
    await installCloseGuard();
    await requestClose();

    expect(dialog()).toBeNull();
    expect(names(calls)).toEqual(["plugin:event|listen", "plugin:window|destroy"]);
  });

  describe("with running servers", () => {
    beforeEach(() => localStorage.setItem(RUNNING_SERVERS_KEY, JSON.stringify(servers)));

    it("keeps the window open and lists the servers", async () => {
      const calls = fakeBridge();
      await installCloseGuard();
      await requestClose();

      expect(names(calls)).toEqual(["plugin:event|listen"]);
      const shown = dialog()!;
      expect(shown).toHaveTextContent("Servidores activos");
      expect(shown).toHaveTextContent("Tienes APIs de prueba corriendo en diferentes puertos:");
      expect(shown.querySelector("pre")!.textContent).toBe(
        "  • Usuarios → http://localhost:30001\n  • Pedidos → http://localhost:30002",
      );
      expect(
        ["ch-stop", "ch-keep", "ch-cancel"].map((id) => document.getElementById(id)!.textContent),
      ).toEqual(["Cerrar y detener todas", "Cerrar y mantener abiertas", "Cancelar"]);

      // Asking again while the dialog is up does not stack a second one.
      await requestClose();
      expect(document.querySelectorAll("#varqo-close-guard")).toHaveLength(1);
    });

    it("Cancelar keeps the window and the guard", async () => {
      const calls = fakeBridge();
      await installCloseGuard();
      await requestClose();
      await click("ch-cancel");

      expect(dialog()).toBeNull();
      expect(names(calls)).toEqual(["plugin:event|listen"]);
      await requestClose();
      expect(dialog()).not.toBeNull();
    });

    it("answers the keyboard like every dialog: nothing behind it hears a key", async () => {
      const exportButton = document.createElement("button");
      exportButton.textContent = "Exportar";
      const saved = vi.fn();
      exportButton.addEventListener("click", saved);
      document.body.append(exportButton);
      const behind = vi.fn();
      window.addEventListener("keydown", behind);
      onTestFinished(() => window.removeEventListener("keydown", behind));
      const user = userEvent.setup();
      const calls = fakeBridge();
      await installCloseGuard();
      exportButton.focus();
      await requestClose();

      // The focus is in the dialog, on the choice Enter makes; Tab goes round its three.
      expect(document.activeElement!.id).toBe("ch-stop");
      const order: string[] = [];
      for (let i = 0; i < 3; i++) {
        await user.tab();
        order.push(document.activeElement!.id);
      }
      expect(order).toEqual(["ch-keep", "ch-cancel", "ch-stop"]);
      await user.tab({ shift: true });
      expect(document.activeElement!.id).toBe("ch-cancel");

      // Escape cancels and gives the focus back; no key reached the page.
      await user.keyboard("{Escape}");
      expect(dialog()).toBeNull();
      expect(exportButton).toHaveFocus();
      expect(behind).not.toHaveBeenCalled();

      // Asked again, Enter closes and stops every server; nothing behind was pressed.
      await requestClose();
      await user.keyboard("{Enter}");
      await settle();
      expect(saved).not.toHaveBeenCalled();
      expect(names(calls)).toEqual([
        "plugin:event|listen",
        "plugin:event|unlisten",
        "stop_all_mock_servers",
        "plugin:window|close",
      ]);
    });

    it("Cerrar y mantener abiertas closes and keeps the registry for the next run", async () => {
      const calls = fakeBridge();
      await installCloseGuard();
      await requestClose();
      await click("ch-keep");

      expect(dialog()).toBeNull();
      expect(names(calls)).toEqual([
        "plugin:event|listen",
        "plugin:event|unlisten",
        "plugin:window|close",
      ]);
      expect(window.__VARQO_ON_CLOSE_REQUESTED__).toBeUndefined();
      expect(readRunningServers()).toEqual(servers);
    });

    it("Cerrar y detener todas stops every server, empties the registry, then closes", async () => {
      let registryWhenClosing: unknown;
      const calls = fakeBridge({
        "plugin:window|close": async () => {
          registryWhenClosing = localStorage.getItem(RUNNING_SERVERS_KEY);
          return null;
        },
      });
      await installCloseGuard();
      await requestClose();
      await click("ch-stop");

      expect(dialog()).toBeNull();
      expect(names(calls)).toEqual([
        "plugin:event|listen",
        "plugin:event|unlisten",
        "stop_all_mock_servers",
        "plugin:window|close",
      ]);
      expect(registryWhenClosing).toBeNull();
    });

    it("a failed stop leaves the window open and the registry as it was", async () => {
      const consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
      const failure = { kind: "server", message: "fallo" };
      const calls = fakeBridge({ stop_all_mock_servers: () => Promise.reject(failure) });
      await installCloseGuard();
      await requestClose();
      await click("ch-stop");

      expect(dialog()).toBeNull();
      expect(names(calls)).not.toContain("plugin:window|close");
      expect(readRunningServers()).toEqual(servers);
      expect(consoleError).toHaveBeenCalledWith(expect.stringContaining("[varqo]"), failure);
      // The guard is gone: the next close request is the shell's plain close.
      expect(window.__VARQO_ON_CLOSE_REQUESTED__).toBeUndefined();
      consoleError.mockRestore();
    });

    it("shows server names as text, never as markup", async () => {
      const name = '<img src=x onerror="window.__pwned = 1"><b>API</b>';
      localStorage.setItem(
        RUNNING_SERVERS_KEY,
        JSON.stringify([{ id: "mock_3", apiId: "a3", name, port: 30003 }]),
      );
      fakeBridge();
      await installCloseGuard();
      await requestClose();

      const shown = dialog()!;
      expect(shown.querySelector("img, b")).toBeNull();
      expect(shown.querySelector("pre")!.textContent).toBe(`  • ${name} → http://localhost:30003`);
    });
  });
});
