import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { AccountUser } from "../../account/userStore";
import { useUserStore } from "../../account/userStore";
import { onCloseRequested } from "../../shell/appWindow";
import { useScreenStore } from "../../shell/screenStore";
import { MainWorkspace } from "../MainWorkspace";
import { installCanvasPolyfills } from "../testing/polyfills";
import { nodeEl, nodeIds, showCanvas } from "../testing/canvas";
import { HISTORY_KEY, readGroupHistory } from "../history/groupHistory";
import { edge, requestNode, response, urlNode } from "../testing/factories";
import { useExecutionStore } from "../run/executionStore";
import { useUndoStore } from "../undo/undoStore";
import type { DiscoveredEndpoint } from "../../account/discoveredEndpoint";
import { installNativeBridge } from "../../account/testing";
import { useCloudCopyStatus } from "../../account/cloudSync";
import { WorkspaceSlotsProvider, type MockApiToTest, type WorkspaceSlots } from "./slots";
import { OWNER_KEY } from "../../account/ownerMarks";
import { RECOVERY_KEY, RECOVERY_WRITE_MAX_WAIT_MS, takeRecovery } from "./recovery";

installCanvasPolyfills();

beforeEach(() => {
  localStorage.clear();
  document.documentElement.classList.remove("dark");
  useUndoStore.setState({ past: [], future: [] });
  useUserStore.setState({ user: null });
  useScreenStore.setState({ screen: "main" });
});

describe("MainWorkspace", () => {
  it("adds nodes from the palette with distinct ids, and the top bar's undo removes the last", async () => {
    render(<MainWorkspace />);
    expect(screen.getByText("Get Started")).toBeInTheDocument();
    fireEvent.click(screen.getByText("Hacer peticiones"));
    fireEvent.click(screen.getByTestId("palette-get"));
    fireEvent.click(screen.getByTestId("palette-get"));
    expect(await screen.findAllByTestId("request-node")).toHaveLength(2);
    expect(new Set(nodeIds()).size).toBe(2);
    expect(screen.getByTestId("undo-count")).toHaveTextContent("2");
    fireEvent.click(screen.getByLabelText("Deshacer (Ctrl+Z)"));
    expect(screen.getAllByTestId("request-node")).toHaveLength(1);
    expect(screen.getByTestId("undo-count")).toHaveTextContent("1");
    fireEvent.click(screen.getByLabelText("Rehacer (Ctrl+Shift+Z)"));
    expect(screen.getAllByTestId("request-node")).toHaveLength(2);
  });

  describe("deleting a titled group head", () => {
    const canvas = () => {
      showCanvas(
        [urlNode("g", { title: "Usuarios" }), requestNode("a"), requestNode("b"), urlNode("other")],
        [edge("g", "a"), edge("g", "b")],
      );
      fireEvent.contextMenu(nodeEl("g"));
      fireEvent.click(screen.getByRole("menuitem", { name: "Eliminar" }));
      return screen.getByRole("dialog", { name: "Eliminar grupo" });
    };

    it("asks first, then removes the whole group; undo brings it back", () => {
      const dialog = canvas();
      expect(dialog).toHaveTextContent('"Usuarios" está conectado a 2 peticiones');
      fireEvent.click(within(dialog).getByText("Eliminar todo el grupo"));
      expect(nodeIds()).toEqual(["other"]);
      fireEvent.click(screen.getByLabelText("Deshacer (Ctrl+Z)"));
      expect(nodeIds()).toEqual(["g", "a", "b", "other"]);
    });

    it("can remove the head alone, or nothing when cancelled", () => {
      fireEvent.click(within(canvas()).getByText("Cancelar"));
      expect(nodeIds()).toEqual(["g", "a", "b", "other"]);
      fireEvent.contextMenu(nodeEl("g"));
      fireEvent.click(screen.getByRole("menuitem", { name: "Eliminar" }));
      fireEvent.click(screen.getByText("Eliminar solo el nodo base"));
      expect(nodeIds()).toEqual(["a", "b", "other"]);
    });
  });

  it("Backspace on a selected group head asks about the group instead of letting the canvas remove it", async () => {
    showCanvas([urlNode("g", { title: "Usuarios" }), requestNode("a")], [edge("g", "a")]);
    fireEvent.click(nodeEl("g"));
    fireEvent.keyDown(document.body, { key: "Backspace" });
    fireEvent.keyUp(document.body, { key: "Backspace" });
    // The canvas library deletes asynchronously; give it the chance.
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(screen.getByRole("dialog", { name: "Eliminar grupo" })).toHaveTextContent(
      /"Usuarios" está conectado a 1 peticiónGET/,
    );
    expect(nodeIds()).toEqual(["g", "a"]);
    expect(document.querySelectorAll(".react-flow__edge")).toHaveLength(1);
  });

  it("a locked URL node cannot be typed into, selected or deleted, but its menu unlocks it", () => {
    showCanvas([urlNode("l", { url: "http://x", locked: true })]);
    const input = within(nodeEl("l")).getByLabelText("URL");
    expect(input).toHaveAttribute("readonly");
    expect(screen.queryByLabelText("Limpiar URL")).toBeNull();
    fireEvent.click(nodeEl("l"));
    expect(screen.queryByRole("complementary", { name: "Inspector" })).toBeNull();
    fireEvent.contextMenu(nodeEl("l"));
    fireEvent.click(screen.getByRole("menuitem", { name: "Eliminar" }));
    expect(nodeIds()).toEqual(["l"]);
    fireEvent.contextMenu(nodeEl("l"));
    fireEvent.click(screen.getByRole("menuitem", { name: "Desbloquear" }));
    expect(within(nodeEl("l")).getByLabelText("URL")).not.toHaveAttribute("readonly");
  });

  it("duplicating a titled URL node gives a second head with the same title and no edges", () => {
    showCanvas([urlNode("g", { title: "Usuarios" }), requestNode("a")], [edge("g", "a")]);
    fireEvent.contextMenu(nodeEl("g"));
    fireEvent.click(screen.getByRole("menuitem", { name: "Duplicar" }));
    const ids = nodeIds();
    expect(ids).toHaveLength(3);
    const copy = nodeEl(ids[2]!);
    expect(within(copy).getByText("Usuarios")).toBeInTheDocument();
    expect(document.querySelectorAll(".react-flow__edge")).toHaveLength(1);
  });

  it("a selected edge's own button removes only that edge, without an undo step", () => {
    showCanvas(
      [urlNode("u"), requestNode("a"), requestNode("b")],
      [edge("u", "a"), edge("u", "b")],
    );
    const before = useUndoStore.getState().past.length;
    fireEvent.click(document.querySelector('.react-flow__edge[data-id="u->b"]')!);
    fireEvent.click(screen.getByLabelText("Eliminar conexión"));
    expect(
      Array.from(document.querySelectorAll(".react-flow__edge")).map((e) =>
        e.getAttribute("data-id"),
      ),
    ).toEqual(["u->a"]);
    expect(useUndoStore.getState().past.length).toBe(before);
  });

  it("writes the group history from the inspector's edits but not from the node's own input", () => {
    showCanvas([urlNode("u")]);
    fireEvent.click(nodeEl("u"));
    const panel = screen.getByRole("complementary", { name: "Inspector" });
    const title = within(panel).getByPlaceholderText("e.g. Obtener usuario");
    fireEvent.change(title, { target: { value: "U" } });
    fireEvent.focusOut(title);
    expect(readGroupHistory().map((e) => [e.id, e.title])).toEqual([["u", "U"]]);
    fireEvent.change(title, { target: { value: "Us" } });
    fireEvent.focusOut(title);
    expect(readGroupHistory().map((e) => [e.id, e.title])).toEqual([["u", "Us"]]);

    const nodeUrl = within(nodeEl("u")).getByLabelText("URL");
    fireEvent.change(nodeUrl, { target: { value: "http://node" } });
    fireEvent.focusOut(nodeUrl);
    expect(readGroupHistory()[0].url).toBe("");
    const panelUrl = within(panel).getByDisplayValue("http://node");
    fireEvent.change(panelUrl, { target: { value: "http://panel" } });
    fireEvent.focusOut(panelUrl);
    expect(readGroupHistory()[0].url).toBe("http://panel");
  });

  describe("quick title edits", () => {
    const historyWrites = () => {
      const setItem = vi.spyOn(Storage.prototype, "setItem");
      return () => setItem.mock.calls.filter(([key]) => key === HISTORY_KEY).length;
    };
    const typeTitle = (text: string) => {
      fireEvent.click(nodeEl("u"));
      const panel = screen.getByRole("complementary", { name: "Inspector" });
      const title = within(panel).getByPlaceholderText("e.g. Obtener usuario");
      for (let i = 1; i <= text.length; i++)
        fireEvent.change(title, { target: { value: text.slice(0, i) } });
    };
    afterEach(() => vi.restoreAllMocks());

    it("write the history once after a pause, with the last title", async () => {
      showCanvas([urlNode("u")]);
      const writes = historyWrites();
      typeTitle("Usuarios activos de la tienda");
      expect(writes()).toBe(0);
      await waitFor(() => expect(readGroupHistory()).toHaveLength(1));
      expect(writes()).toBe(1);
      expect(readGroupHistory()[0].title).toBe("Usuarios activos de la tienda");
    });

    it("are written when the window is asked to close right after the last keystroke", async () => {
      const calls: string[] = [];
      window.__VARQO_IPC__ = {
        invoke: async (name) => void calls.push(name + ":" + readGroupHistory()[0]?.title),
      };
      await onCloseRequested(() => {});
      showCanvas([urlNode("u")]);
      const writes = historyWrites();
      typeTitle("Pedidos");
      window.__VARQO_ON_CLOSE_REQUESTED__!();
      expect(writes()).toBe(1);
      expect(readGroupHistory()[0].title).toBe("Pedidos");
      await waitFor(() => expect(calls).toContain("plugin:window|destroy:Pedidos"));
      delete window.__VARQO_IPC__;
      delete window.__VARQO_ON_CLOSE_REQUESTED__;
    });

    it("are written when the page is hidden or unloaded", () => {
      showCanvas([urlNode("u")]);
      typeTitle("Clientes");
      window.dispatchEvent(new Event("pagehide"));
      expect(readGroupHistory()[0].title).toBe("Clientes");
    });
  });

  it("drops the run state of a deleted node; an undo brings back what its data holds", () => {
    const older = response({ status: 201, body: "old" });
    const last = response({ status: 404, body: "last" });
    showCanvas([requestNode("a", { method: "GET", response: last }), requestNode("b")]);
    act(() =>
      useExecutionStore.setState({
        loading: { a: true },
        responses: { a: last, b: response() },
        responseHistory: { a: [older, last], b: [response()] },
      }),
    );
    fireEvent.click(within(nodeEl("b")).getByText("GET"));
    const variables = () => within(screen.getByRole("complementary", { name: "Inspector" }));
    expect(variables().getByText("a(404)")).toBeInTheDocument();

    fireEvent.contextMenu(nodeEl("a"));
    fireEvent.click(screen.getByRole("menuitem", { name: "Eliminar" }));
    const state = () => useExecutionStore.getState();
    expect([state().loading, Object.keys(state().responses)]).toEqual([{}, ["b"]]);
    expect(Object.keys(state().responseHistory)).toEqual(["b"]);
    fireEvent.click(within(nodeEl("b")).getByText("GET"));
    expect(variables().queryByText("a(404)")).toBeNull();

    fireEvent.click(screen.getByLabelText("Deshacer (Ctrl+Z)"));
    expect(state().responses.a).toEqual(last);
    expect(state().responseHistory.a).toEqual([last]);
    expect(variables().getByText("a(404)")).toBeInTheDocument();
  });

  it("after a crash, starts from the record: canvas, panels, results; a reload it makes drops it", async () => {
    const last = response({ status: 201 });
    useExecutionStore.setState({ loading: {}, responses: {}, responseHistory: {} });
    sessionStorage.setItem(
      RECOVERY_KEY,
      JSON.stringify({
        owner: null,
        screen: "main",
        nodes: [
          urlNode("g", { title: "Usuarios" }),
          requestNode("a", { method: "GET", response: last }),
        ],
        edges: [edge("g", "a")],
        panels: { showEnvPanel: true, selectedId: "a" },
        environments: { profiles: [], activeProfile: "dev" },
      }),
    );
    expect(takeRecovery()).not.toBeNull();
    render(<MainWorkspace />);
    expect(nodeIds()).toEqual(["g", "a"]);
    expect(screen.getByRole("complementary", { name: "Inspector" })).toHaveTextContent("a(201)");
    expect(screen.getByText("Variables")).toBeInTheDocument();
    expect(useExecutionStore.getState().responses.a).toEqual(last);
    await waitFor(() => expect(readGroupHistory().map((e) => e.title)).toEqual(["Usuarios"]));
    await waitFor(() =>
      expect(JSON.parse(sessionStorage.getItem(RECOVERY_KEY)!).panels).toMatchObject({
        selectedId: "a",
        showEnvPanel: true,
      }),
    );

    window.dispatchEvent(new Event("pagehide"));
    expect(sessionStorage.getItem(RECOVERY_KEY)).toBeNull();
    cleanup();
    // The record is taken once: the next workspace starts empty.
    render(<MainWorkspace />);
    expect(nodeIds()).toEqual([]);
  });

  it("refreshes every titled group's entry when the edge count changes", async () => {
    showCanvas([urlNode("g", { title: "G" }), requestNode("a")], [edge("g", "a")]);
    await waitFor(() => expect(readGroupHistory()[0]).toMatchObject({ id: "g", methodCount: 1 }));
  });

  it.each([
    [null, false],
    ["light", false],
    ["dark", true],
  ])("with the stored theme %s the root is dark: %s, and the button flips it", (stored, dark) => {
    if (stored) localStorage.setItem("varqo-theme", stored);
    render(<MainWorkspace />);
    expect(document.documentElement.classList.contains("dark")).toBe(dark);
    fireEvent.click(screen.getByLabelText("Alternar tema"));
    expect(document.documentElement.classList.contains("dark")).toBe(!dark);
    expect(localStorage.getItem("varqo-theme")).toBe(dark ? "light" : "dark");
  });

  describe("sign-out", () => {
    const user = { $id: "u1", name: "Ana", email: "ana@example.com" } as AccountUser;
    const signOutFrom = () => {
      useUserStore.setState({ user });
      useScreenStore.setState({ screen: "main" });
      render(<MainWorkspace />);
      fireEvent.mouseEnter(screen.getByLabelText("Configuración").parentElement!);
      fireEvent.click(screen.getByRole("menuitem", { name: "Cerrar sesión" }));
    };

    it("leaves no crash record of the canvas once its owner is gone, even before the screen changes", async () => {
      localStorage.setItem(OWNER_KEY, user.$id);
      useUserStore.setState({ user });
      showCanvas([urlNode("g", { title: "De Ana" })]);
      // The owner leaves while a rewrite of the record waits.
      act(() => {
        localStorage.removeItem(OWNER_KEY);
        useUserStore.setState({ user: null });
      });
      await act(() => new Promise((r) => setTimeout(r, RECOVERY_WRITE_MAX_WAIT_MS + 200)));
      expect(sessionStorage.getItem(RECOVERY_KEY)).toBeNull();
    });

    it("signs out here at once: the GitHub credential, the user and the canvas go", async () => {
      const { credentials } = installNativeBridge();
      credentials.set("varqo-github-token", "gho_token");
      signOutFrom();
      await waitFor(() => expect(useScreenStore.getState().screen).toBe("auth"));
      expect(credentials.has("varqo-github-token")).toBe(false);
      expect(useUserStore.getState().user).toBeNull();
      delete window.__VARQO_IPC__;
    });
  });

  it("says how many cloud copies wait, and why the backend refused one until dismissed", () => {
    render(<MainWorkspace />);
    expect(screen.queryByText(/copia/)).toBeNull();
    act(() => useCloudCopyStatus.setState({ waiting: 2, failed: [] }));
    expect(screen.getByRole("status")).toHaveTextContent(
      "2 copias a la nube esperan al servidor de cuentas",
    );
    act(() => useCloudCopyStatus.setState({ waiting: 0, failed: ["No se pudo copiar: x"] }));
    fireEvent.click(within(screen.getByRole("status")).getByLabelText("Cerrar aviso"));
    expect(screen.queryByText("No se pudo copiar: x")).toBeNull();
    act(() => useCloudCopyStatus.setState({ waiting: 0, failed: [] }));
  });

  it("shows the profile and the shortcuts dialogs, closed by a click on the backdrop", () => {
    useUserStore.setState({
      user: { $id: "u", name: "", email: "zoe@example.com" } as AccountUser,
    });
    render(<MainWorkspace />);
    fireEvent.mouseEnter(screen.getByLabelText("Configuración").parentElement!);
    fireEvent.click(screen.getByRole("menuitem", { name: "Perfil" }));
    const profile = screen.getByRole("dialog", { name: "Perfil" });
    expect(profile).toHaveTextContent("Z");
    expect(profile).toHaveTextContent("Sin nombre");
    fireEvent.click(profile);
    expect(screen.getByRole("dialog", { name: "Perfil" })).toBeInTheDocument();
    fireEvent.click(screen.getByTestId("modal-backdrop"));
    expect(screen.queryByRole("dialog")).toBeNull();

    fireEvent.click(screen.getByLabelText("Atajos de teclado"));
    const shortcuts = screen.getByRole("dialog", { name: "Atajos de teclado" });
    expect(
      within(shortcuts)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["DeshacerCtrl+Z", "RehacerCtrl+Shift+Z", "RehacerCtrl+Y", "Eliminar nodoSupr"]);
    fireEvent.click(within(shortcuts).getByText("Cerrar"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("keeps history keys it does not own untouched when nothing is titled", () => {
    localStorage.setItem(HISTORY_KEY, "[]");
    showCanvas([urlNode("plain"), requestNode("a")], [edge("plain", "a")]);
    expect(localStorage.getItem(HISTORY_KEY)).toBe("[]");
  });
});

describe("screens plugged into the frame", () => {
  const api: MockApiToTest = { name: "Usuarios", methods: ["POST"], path: "users", port: 31234 };
  const endpoint: DiscoveredEndpoint = { method: "GET", path: "/users", summary: "Usuarios" };
  const entry = {
    id: "g",
    title: "Guardado",
    url: "",
    timestamp: 1,
    methodCount: 0,
    nodes: [urlNode("g", { title: "Guardado" })],
    edges: [],
  };
  // Each stand-in hands back what the real screen would.
  const slots: WorkspaceSlots = {
    MockApiScreen: ({ onTestInCanvas }) => (
      <button onClick={() => onTestInCanvas(api)}>Probar</button>
    ),
    GithubImportScreen: ({ onImport, onCreateMockApi }) => (
      <>
        <button onClick={() => onImport([endpoint])}>Llevar a diagrama</button>
        <button onClick={() => onCreateMockApi([endpoint])}>Crear Mock API</button>
      </>
    ),
    AssistantPanel: ({ onApplyFlow }) => (
      <button onClick={() => onApplyFlow([{ type: "url", data: {} }], [])}>
        Aplicar al canvas
      </button>
    ),
    CodeExportPanel: ({ nodes }) => <p>{nodes.length + " nodos para exportar"}</p>,
    GroupHistoryDialog: ({ onRetomar }) => (
      <button onClick={() => onRetomar(entry)}>Retomar</button>
    ),
    createMockApis: vi.fn(() => true),
  };
  const open = (entryLabel: string) => {
    // History and the mock manager are for signed-in users.
    if (entryLabel === "Historial" || entryLabel === "Generar API")
      useUserStore.setState({
        user: { $id: "u1", name: "Ana", email: "ana@example.com" } as AccountUser,
      });
    render(
      <WorkspaceSlotsProvider slots={slots}>
        <MainWorkspace />
      </WorkspaceSlotsProvider>,
    );
    fireEvent.click(screen.getByText(entryLabel));
  };

  it("'Probar' puts the API on the canvas, closes the mock manager and can be undone", async () => {
    open("Generar API");
    fireEvent.click(screen.getByText("Probar"));
    await screen.findByDisplayValue("http://localhost:31234/users");
    expect(screen.queryByText("Probar")).toBeNull();
    expect(screen.getByTestId("request-node")).toHaveTextContent("POST");
    expect(useUndoStore.getState().past).toEqual([{ nodes: [], edges: [] }]);
  });

  it("'Llevar a diagrama' adds the endpoints and closes the GitHub screen", async () => {
    open("Desde GitHub");
    fireEvent.click(screen.getByText("Llevar a diagrama"));
    await waitFor(() => expect(nodeIds()).toEqual(["gh-url-0", "gh-method-0"]));
    expect(screen.queryByText("Llevar a diagrama")).toBeNull();
  });

  it("'Crear Mock API' hands the endpoints on and opens the mock manager, unless refused", () => {
    const create = vi
      .mocked(slots.createMockApis)
      .mockReturnValueOnce(true)
      .mockReturnValueOnce(false);
    open("Desde GitHub");
    fireEvent.click(screen.getByText("Crear Mock API"));
    expect(create).toHaveBeenLastCalledWith([endpoint]);
    expect(screen.getByText("Probar")).toBeInTheDocument();

    fireEvent.click(screen.getByText("Desde GitHub"));
    fireEvent.click(screen.getByText("Crear Mock API"));
    expect(create).toHaveBeenCalledTimes(2);
    expect(screen.getByText("Crear Mock API")).toBeInTheDocument();
    expect(screen.queryByText("Probar")).toBeNull();
  });

  it("applies the assistant's flow and hands the canvas to the code export", async () => {
    open("Asistente IA");
    fireEvent.click(screen.getByText("Aplicar al canvas"));
    await waitFor(() => expect(nodeIds()).toEqual(["node-0"]));
    fireEvent.click(screen.getByText("Exportar código"));
    expect(screen.getByText("1 nodos para exportar")).toBeInTheDocument();
  });

  it("'Retomar' brings a history entry back and closes the dialog", async () => {
    open("Historial");
    fireEvent.click(screen.getByText("Retomar"));
    await waitFor(() => expect(nodeIds()).toEqual(["g"]));
    expect(screen.queryByText("Retomar")).toBeNull();
  });
});

describe("the workspace's own panels", () => {
  it("applies two local proposals as separate groups and exports both", async () => {
    render(<MainWorkspace />);
    fireEvent.click(screen.getByText("Asistente IA"));
    const input = screen.getByPlaceholderText("Describí el flujo...");
    for (let i = 1; i <= 2; i++) {
      fireEvent.change(input, { target: { value: "obtener usuarios" } });
      fireEvent.keyDown(input, { key: "Enter" });
      fireEvent.click(await screen.findByRole("button", { name: "Aplicar al canvas" }));
      await screen.findByText("Flujo aplicado al canvas.");
    }
    // The view moves to each applied flow and the page draws only the nodes
    // in view: the export counts what the canvas holds.
    fireEvent.click(screen.getByText("Exportar código"));
    expect(screen.getByText("2 endpoints detectados en el canvas")).toBeInTheDocument();
    expect(screen.getByTestId("export-code")).toHaveTextContent(
      'curl "https://api.example.com/usuarios"',
    );
  });
});
