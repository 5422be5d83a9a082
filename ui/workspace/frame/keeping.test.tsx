// Flow files, the group history dialog, the group search and the collections,
// driven through the workspace as the user meets them.
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ReactNode } from "react";
import type { AccountUser } from "../../account/userStore";
import { useUserStore } from "../../account/userStore";
import { MainWorkspace } from "../MainWorkspace";
import { COLLECTIONS_KEY } from "../history/collections";
import { MAX_FLOW_FILE_BYTES } from "../history/flowFile";
import { HISTORY_KEY, readGroupHistory, type GroupHistoryEntry } from "../history/groupHistory";
import type { FlowEdge, FlowNode } from "../records";
import { edge, requestNode, response, urlNode } from "../testing/factories";
import { installCanvasPolyfills } from "../testing/polyfills";
import { edgeIds, nodeEl, nodeIds, showCanvas } from "../testing/canvas";
import { useUndoStore } from "../undo/undoStore";
import { workspaceServices } from "./services";
import { useStorageNotice } from "./StorageNotice";

installCanvasPolyfills();

// The gate around the history and the group search has tests of its own;
// here both open for everyone, so the guest's local list can be driven too.
vi.mock("../../account/SignInGate", () => ({
  SignInGate: ({ children }: { children: ReactNode }) => children,
}));

beforeEach(() => {
  localStorage.clear();
  useUndoStore.setState({ past: [], future: [] });
  useUserStore.setState({ user: null });
  useStorageNotice.setState({ failures: {} });
});
afterEach(() => vi.restoreAllMocks());

const alerts = () => vi.spyOn(window, "alert").mockImplementation(() => {});

function chooseFile(content: string | Uint8Array<ArrayBuffer>) {
  const file = new File([content], "flow.json", { type: "application/json" });
  fireEvent.change(screen.getByTestId("flow-file-input"), { target: { files: [file] } });
}

/** An empty flow padded with blanks to `size` bytes: loadable but for its size. */
function paddedFlow(size: number): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(size).fill(32);
  bytes.set(new TextEncoder().encode('{"nodes": []}'));
  return bytes;
}

/** Presses "Guardar" and answers the file that was offered. */
async function save(): Promise<{ name: string; text: string; type: string }> {
  let blob: Blob | undefined;
  URL.createObjectURL = vi.fn((b: Blob) => ((blob = b), "blob:flow"));
  URL.revokeObjectURL = vi.fn();
  let name = "";
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
    this: HTMLAnchorElement,
  ) {
    name = this.download;
  });
  fireEvent.click(screen.getByTitle("Guardar flujo"));
  return { name, text: await blob!.text(), type: blob!.type };
}

const groups = () => [
  { ...urlNode("g1", { title: "Usuarios", url: "https://api/u" }), position: { x: 5, y: 7 } },
  { ...requestNode("a", { method: "POST", body: '{"a":1}' }), position: { x: 300, y: 7 } },
  { ...urlNode("g2", { title: "Pedidos" }), position: { x: 5, y: 300 } },
  urlNode("plain"),
];

describe("flow files", () => {
  it("saves the canvas and the history; the file loads back with ids, positions and data, and undo returns", async () => {
    vi.spyOn(Date, "now").mockReturnValue(1718000000123);
    const first = showCanvas(groups(), [edge("g1", "a")]);
    const file = await save();
    expect(file.name).toBe("flow-1718000000123.json");
    expect(file.type).toBe("application/json");
    expect(file.text).toMatch(/^\{\n {2}"nodes": \[\n {4}\{/);
    expect(readGroupHistory().map((e) => e.id)).toEqual(["g2", "g1"]);
    const saved = JSON.parse(file.text) as { nodes: FlowNode[]; edges: FlowEdge[] };
    first.unmount();

    showCanvas([urlNode("before")]);
    useUndoStore.setState({ past: [], future: [] });
    chooseFile(file.text);
    // The page holds only the nodes in view (g2 lies below it); the file saved
    // again below shows that every node came back.
    await waitFor(() => expect(nodeIds()).toEqual(["g1", "a", "plain"]));
    expect(edgeIds()).toEqual(["g1->a"]);
    const { nodes } = useUndoStore.getState().past[0];
    expect(nodes.map((n) => n.id)).toEqual(["before"]);
    const after = await save();
    const reloaded = JSON.parse(after.text) as { nodes: FlowNode[]; edges: FlowEdge[] };
    expect(reloaded.nodes.map(({ id, position, data }) => ({ id, position, data }))).toEqual(
      saved.nodes.map(({ id, position, data }) => ({ id, position, data })),
    );
    fireEvent.click(screen.getByLabelText("Deshacer (Ctrl+Z)"));
    expect(nodeIds()).toEqual(["before"]);
  });

  it("'Cargar' opens the file picker for one .json file", () => {
    showCanvas([]);
    let picked: HTMLInputElement | undefined;
    vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(function (
      this: HTMLInputElement,
    ) {
      picked = this;
    });
    fireEvent.click(screen.getByTitle("Cargar flujo"));
    expect(picked).toBe(screen.getByTestId("flow-file-input"));
    expect(picked).toMatchObject({ type: "file", accept: ".json", multiple: false });
  });

  it("keeps the edges when the file holds only nodes", async () => {
    showCanvas([urlNode("u"), requestNode("m")], [edge("u", "m")]);
    chooseFile(JSON.stringify({ nodes: [urlNode("u"), requestNode("m"), urlNode("new")] }));
    await waitFor(() => expect(nodeIds()).toEqual(["u", "m", "new"]));
    expect(edgeIds()).toEqual(["u->m"]);
  });

  it.each([
    ["text that is not JSON", "hola, no soy JSON"],
    ["JSON of the wrong shape", '{"nodes": {"u": {}}}'],
    [
      "a node the canvas cannot draw",
      JSON.stringify({ nodes: [{ id: "x", position: { x: 0, y: 0 }, data: { title: [] } }] }),
    ],
    ["a sound file past the size limit", paddedFlow(MAX_FLOW_FILE_BYTES + 1)],
  ])("refuses %s with the alert and leaves the canvas as it was", async (_case, content) => {
    const alert = alerts();
    showCanvas([urlNode("u")]);
    const undoSteps = useUndoStore.getState().past.length;
    chooseFile(content);
    await waitFor(() => expect(alert).toHaveBeenCalledWith("Error al cargar el archivo"));
    expect(nodeIds()).toEqual(["u"]);
    expect(useUndoStore.getState().past.length).toBe(undoSteps);
  });

  it("says so when the JSON is some other document, such as an OpenAPI description", async () => {
    const alert = alerts();
    showCanvas([urlNode("u")]);
    chooseFile(JSON.stringify({ openapi: "3.0.0", paths: { "/users": {} } }));
    await waitFor(() =>
      expect(alert).toHaveBeenCalledWith(
        "Error al cargar el archivo: no es un flujo (no tiene listas de nodos ni de conexiones)",
      ),
    );
    expect(nodeIds()).toEqual(["u"]);
  });

  it("tells the user when a canvas nested too deep to copy cannot be saved or undone", async () => {
    const alert = alerts();
    let deep: unknown = [];
    for (let i = 0; i < 200_000; i++) deep = [deep];
    showCanvas([{ ...urlNode("u"), data: { url: "", extra: deep } as never }]);
    await save().catch(() => {});
    expect(alert).toHaveBeenCalledWith(
      "No se pudo guardar el flujo: tiene datos anidados a demasiada profundidad",
    );
    fireEvent.click(screen.getByTitle("Auto-layout nodos"));
    expect(alert).toHaveBeenLastCalledWith(
      "No se pudo guardar el paso para deshacer: tiene datos anidados a demasiada profundidad. Este cambio no se podrá deshacer.",
    );
  });

  it("shows markup in a loaded title as text", async () => {
    showCanvas([]);
    const title = '<img src=x onerror="alert(1)"><b>Usuarios</b>';
    chooseFile(JSON.stringify({ nodes: [urlNode("u", { title })], edges: [] }));
    await waitFor(() => expect(nodeIds()).toEqual(["u"]));
    fireEvent.click(screen.getByText("Grupos"));
    expect(screen.getByRole("dialog", { name: "Buscar grupo" })).toHaveTextContent(title);
    expect(document.querySelector("img, b")).toBeNull();
  });
});

describe("group history dialog", () => {
  const entry = (id: string, over: Partial<GroupHistoryEntry> = {}): GroupHistoryEntry => ({
    id,
    title: id,
    url: "",
    timestamp: Date.UTC(2025, 0, 15),
    methodCount: 0,
    nodes: [urlNode(id, { title: id })],
    edges: [],
    ...over,
  });
  const three = entry("Tres", {
    url: "https://api/tres",
    methodCount: 3,
    nodes: [
      urlNode("Tres", { title: "Tres" }),
      requestNode("t1", { method: "POST" }),
      requestNode("t2", {}),
      requestNode("t3", { method: "TRACE" }),
    ],
    edges: [edge("Tres", "t1"), edge("Tres", "t2"), edge("Tres", "t3")],
  });
  const one = entry("Uno", { methodCount: 1, nodes: [urlNode("Uno"), requestNode("u1")] });
  const open = () => {
    render(<MainWorkspace />);
    fireEvent.click(screen.getByText("Historial"));
    return screen.getByRole("dialog", { name: "Historial de grupos" });
  };
  const items = (dialog: HTMLElement) => within(dialog).queryAllByRole("listitem");

  it("lists each entry with its URL, method dots and count", () => {
    localStorage.setItem(HISTORY_KEY, JSON.stringify([three, one, null, 7]));
    const dialog = open();
    const [a, b] = items(dialog);
    expect(items(dialog)).toHaveLength(2);
    expect(a).toHaveTextContent("https://api/tres");
    const day = new Date(three.timestamp);
    const two = (n: number) => String(n).padStart(2, "0");
    expect(a).toHaveTextContent(
      two(day.getDate()) + "/" + two(day.getMonth() + 1) + "/" + day.getFullYear(),
    );
    expect(a).toHaveTextContent("3 peticiones");
    const dots = within(a)
      .getAllByTestId("method-dot")
      .map((d) => d.style.background);
    expect(dots).toEqual(["rgb(59, 130, 246)", "rgb(161, 161, 170)", "rgb(161, 161, 170)"]);
    expect(b).toHaveTextContent("Sin URL");
    expect(b).toHaveTextContent(/1 peticiónRetomar/);
  });

  it("says so when nothing is kept", () => {
    localStorage.setItem(HISTORY_KEY, "no es JSON");
    expect(open()).toHaveTextContent("No hay grupos guardados aún.");
  });

  it("'Retomar' restores the group and closes; a damaged entry adds nothing", async () => {
    localStorage.setItem(HISTORY_KEY, JSON.stringify([three, { ...one, edges: "x" }]));
    let dialog = open();
    expect(within(items(dialog)[1]).queryAllByTestId("method-dot")).toHaveLength(1);
    fireEvent.click(within(items(dialog)[1]).getByText("Retomar"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(nodeIds()).toEqual([]);
    fireEvent.click(screen.getByText("Historial"));
    dialog = screen.getByRole("dialog", { name: "Historial de grupos" });
    fireEvent.click(within(items(dialog)[0]).getByText("Retomar"));
    await waitFor(() => expect(nodeIds()).toEqual(["Tres", "t1", "t2", "t3"]));
    await waitFor(() => expect(edgeIds()).toHaveLength(3));
    expect(useUndoStore.getState().past).toEqual([]);
  });

  it("'Eliminar' drops the entry and stores the rest", () => {
    localStorage.setItem(HISTORY_KEY, JSON.stringify([three, one]));
    const dialog = open();
    fireEvent.click(within(items(dialog)[0]).getByText("Eliminar"));
    expect(items(dialog)).toHaveLength(1);
    expect(readGroupHistory().map((e) => e.id)).toEqual(["Uno"]);
  });

  it("keeps its list and says why when the store refuses the delete", () => {
    localStorage.setItem(HISTORY_KEY, JSON.stringify([three, one]));
    const dialog = open();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    fireEvent.click(within(items(dialog)[0]).getByText("Eliminar"));
    expect(items(dialog)).toHaveLength(1);
    expect(within(dialog).getByRole("alert")).toHaveTextContent(
      "No se pudo guardar el historial: el almacenamiento local no responde.",
    );
  });

  describe("for a signed-in user with a cloud history", () => {
    const user = { $id: "user-1", email: "a@b.c", name: "A" } as AccountUser;
    beforeEach(() => {
      useUserStore.setState({ user });
      localStorage.setItem(HISTORY_KEY, JSON.stringify([one]));
    });
    const { listCloudHistory, deleteCloudHistory } = workspaceServices;
    afterEach(() => {
      Object.assign(workspaceServices, { listCloudHistory, deleteCloudHistory });
    });

    it("lists the cloud copy and deletes there, leaving the local list", async () => {
      const list = vi.fn(async () => [three]);
      const remove = vi.fn(async () => undefined);
      workspaceServices.listCloudHistory = list;
      workspaceServices.deleteCloudHistory = remove;
      const dialog = open();
      await waitFor(() => expect(items(dialog)).toHaveLength(1));
      expect(list).toHaveBeenCalledWith("user-1");
      expect(dialog).toHaveTextContent("Tres");
      fireEvent.click(within(dialog).getByText("Eliminar"));
      expect(items(dialog)).toHaveLength(0);
      await waitFor(() => expect(remove).toHaveBeenCalledWith("user-1", "Tres"));
      expect(readGroupHistory().map((e) => e.id)).toEqual(["Uno"]);
    });

    it("shows this machine's list, and says why, when the cloud cannot be reached", async () => {
      workspaceServices.listCloudHistory = vi.fn(() =>
        Promise.reject(new TypeError("Load failed")),
      );
      const dialog = open();
      expect(await within(dialog).findByRole("alert")).toHaveTextContent(
        "No se pudo cargar el historial de la nube (No se pudo conectar con el servidor de cuentas). Se muestran los grupos guardados en este equipo.",
      );
      expect(items(dialog)).toHaveLength(1);
      expect(dialog).toHaveTextContent("Uno");
    });
  });
});

describe("group search", () => {
  const canvas = () =>
    showCanvas(
      [
        urlNode("g1", { title: "Usuarios" }),
        requestNode("a", { method: "POST" }),
        requestNode("b", { method: "TRACE" }),
        urlNode("g2", { title: "Crear usuario" }),
        urlNode("g3", { title: "Pedidos" }),
      ],
      [edge("g1", "a"), edge("g1", "b")],
    );
  const popover = () => screen.getByRole("dialog", { name: "Buscar grupo" });

  it("filters the groups, expands one, and keeps filter and expansion while the screen lasts", () => {
    canvas();
    fireEvent.click(screen.getByText("Grupos"));
    const input = screen.getByPlaceholderText("Filtrar grupos...");
    expect(input).toHaveFocus();
    fireEvent.change(input, { target: { value: "usu" } });
    expect(
      within(popover())
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["Usuarios", "Crear usuario"]);
    fireEvent.click(screen.getByLabelText("Desplegar Usuarios"));
    expect(popover()).toHaveTextContent("POSTSolicitudTRACESolicitud");
    expect(within(popover()).getByText("TRACE")).toHaveStyle({ color: "#a1a1aa" });

    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("dialog", { name: "Buscar grupo" })).toBeNull();
    fireEvent.click(screen.getByText("Grupos"));
    expect(screen.getByPlaceholderText("Filtrar grupos...")).toHaveValue("usu");
    expect(popover()).toHaveTextContent("POSTSolicitud");
    fireEvent.change(screen.getByPlaceholderText("Filtrar grupos..."), {
      target: { value: "zzz" },
    });
    expect(popover()).toHaveTextContent("Sin resultados");
  });

  it("says there are no named groups on a canvas without titles", () => {
    showCanvas([urlNode("u")]);
    fireEvent.click(screen.getByText("Grupos"));
    expect(popover()).toHaveTextContent("No hay grupos con nombre");
  });

  it("centres the view on the chosen node at zoom 1.5 and closes", async () => {
    canvas();
    fireEvent.click(screen.getByText("Grupos"));
    fireEvent.click(within(popover()).getByText("Pedidos"));
    expect(screen.queryByRole("dialog", { name: "Buscar grupo" })).toBeNull();
    const viewport = document.querySelector(".react-flow__viewport") as HTMLElement;
    await waitFor(() => expect(viewport.style.transform).toContain("scale(1.5)"));
    expect(screen.queryByRole("complementary", { name: "Inspector" })).toBeNull();
  });
});

describe("collections", () => {
  const section = () => screen.getByRole("region", { name: "Colecciones" });
  const stored = () => JSON.parse(localStorage.getItem(COLLECTIONS_KEY) ?? "null");
  const addToCollection = (nodeId: string, name: string) => {
    fireEvent.contextMenu(nodeEl(nodeId));
    fireEvent.click(screen.getByRole("menuitem", { name: name }));
  };

  it("creates from the prompt, ignoring a blank name or a cancel", () => {
    const prompt = vi.spyOn(window, "prompt");
    showCanvas([urlNode("u")]);
    expect(section()).toHaveTextContent("Agrupa tus endpoints en colecciones");
    for (const answer of [null, "   ", "  APIs "]) {
      prompt.mockReturnValueOnce(answer);
      fireEvent.click(screen.getByLabelText("Nueva colección"));
    }
    expect(prompt).toHaveBeenCalledWith("Nombre de la colección:");
    expect(stored()).toEqual([
      {
        id: expect.stringMatching(/^col-[0-9a-z]+-[0-9a-z]{1,5}$/),
        name: "APIs",
        nodeIds: [],
        collapsed: false,
      },
    ]);
  });

  it("collects a node once, opens and folds, focuses the node, and forgets deleted nodes", async () => {
    vi.spyOn(window, "prompt").mockReturnValue("APIs");
    showCanvas([urlNode("u", { title: "Usuarios" }), urlNode("v", { url: "http://v" })]);
    fireEvent.click(screen.getByLabelText("Nueva colección"));
    addToCollection("u", "APIs");
    addToCollection("u", "APIs");
    addToCollection("v", "APIs");
    expect(stored()[0].nodeIds).toEqual(["u", "v"]);

    const row = within(section()).getByRole("button", { expanded: true });
    expect(within(section()).getByText("http://v")).toBeInTheDocument();
    fireEvent.click(row);
    expect(row).toHaveAttribute("aria-current", "true");
    expect(row).toHaveAttribute("aria-expanded", "false");
    expect(within(section()).queryByText("Usuarios")).toBeNull();
    expect(stored()[0].collapsed).toBe(true);
    fireEvent.click(row);
    expect(row).not.toHaveAttribute("aria-current");

    fireEvent.click(within(section()).getByText("Usuarios"));
    await screen.findByDisplayValue("Usuarios");
    expect(screen.getByRole("complementary", { name: "Inspector" })).toBeInTheDocument();

    fireEvent.contextMenu(nodeEl("v"));
    fireEvent.click(screen.getByRole("menuitem", { name: "Eliminar" }));
    await waitFor(() => expect(stored()[0].nodeIds).toEqual(["u"]));
    expect(row).toHaveTextContent("APIs1");

    fireEvent.click(within(section()).getByLabelText("Eliminar colección APIs"));
    expect(stored()).toEqual([]);
    expect(section()).toHaveTextContent("Agrupa tus endpoints en colecciones");
  });

  it("undo of a group's deletion puts its nodes back into their collections", async () => {
    localStorage.setItem(
      COLLECTIONS_KEY,
      JSON.stringify([
        { id: "c", name: "C", nodeIds: ["g", "a"], collapsed: false },
        { id: "d", name: "D", nodeIds: ["a"], collapsed: false },
      ]),
    );
    showCanvas([urlNode("g", { title: "Usuarios" }), requestNode("a")], [edge("g", "a")]);
    fireEvent.contextMenu(nodeEl("g"));
    fireEvent.click(screen.getByRole("menuitem", { name: "Eliminar" }));
    fireEvent.click(screen.getByText("Eliminar todo el grupo"));
    expect(stored().map((c: { nodeIds: string[] }) => c.nodeIds)).toEqual([[], []]);
    fireEvent.click(screen.getByLabelText("Deshacer (Ctrl+Z)"));
    await waitFor(() =>
      expect(stored().map((c: { nodeIds: string[] }) => c.nodeIds)).toEqual([["g", "a"], ["a"]]),
    );
  });

  it("drops ids a loaded flow does not hold", async () => {
    localStorage.setItem(
      COLLECTIONS_KEY,
      JSON.stringify([{ id: "c", name: "C", nodeIds: ["u", "gone"], collapsed: false }]),
    );
    showCanvas([urlNode("u"), urlNode("gone")]);
    chooseFile(JSON.stringify({ nodes: [urlNode("u"), urlNode("new"), urlNode("other")] }));
    await waitFor(() => expect(stored()[0].nodeIds).toEqual(["u"]));
  });
});

describe("a full local store", () => {
  const fill = () => localStorage.setItem("filler", "x".repeat(4_990_000));

  it("keeps the edit, tells the user once and leaves the stored history alone", () => {
    showCanvas([urlNode("u", { title: "G" })]);
    const before = localStorage.getItem(HISTORY_KEY);
    fill();
    fireEvent.click(nodeEl("u"));
    const panel = screen.getByRole("complementary", { name: "Inspector" });
    const title = within(panel).getByDisplayValue("G");
    fireEvent.change(title, { target: { value: "G" + "r".repeat(20_000) } });
    fireEvent.focusOut(title);
    fireEvent.change(title, { target: { value: "Grupo" + "r".repeat(20_000) } });
    fireEvent.focusOut(title);
    expect(nodeEl("u")).toHaveTextContent(/^Grupor+/);
    expect(screen.getAllByRole("alert")).toHaveLength(1);
    expect(screen.getByRole("alert")).toHaveTextContent(
      "No se pudo guardar el historial de grupos: el almacenamiento local está lleno.",
    );
    expect(localStorage.getItem(HISTORY_KEY)).toBe(before);

    localStorage.removeItem("filler");
    fireEvent.change(title, { target: { value: "Grupo" } });
    fireEvent.focusOut(title);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(readGroupHistory()[0].title).toBe("Grupo");
  });

  it("still offers the file when the history refresh does not fit", async () => {
    showCanvas([urlNode("u", { title: "G" + "r".repeat(30_000) })]);
    fill();
    const file = await save();
    expect(JSON.parse(file.text).nodes).toHaveLength(1);
    expect(screen.getByRole("alert")).toHaveTextContent("el almacenamiento local está lleno");
  });

  it("keeps a group whose answers alone are too large without them, and says so", async () => {
    const huge = response({ body: "x".repeat(2_000_000) });
    const small = response({ body: "{}" });
    showCanvas(
      [
        urlNode("g", { title: "Usuarios" }),
        requestNode("a", { method: "POST", response: huge, responses: [huge, huge] }),
        urlNode("h", { title: "Pedidos" }),
        requestNode("b", { method: "GET", response: small }),
      ],
      [edge("g", "a"), edge("h", "b")],
    );
    await save();
    expect(screen.getByRole("alert")).toHaveTextContent(
      'Las respuestas guardadas del grupo "Usuarios" son demasiado grandes para el almacenamiento local: el historial guarda el grupo sin ellas',
    );
    expect(screen.getByRole("alert")).not.toHaveTextContent("lleno");
    const byId = Object.fromEntries(readGroupHistory().map((e) => [e.id, e.nodes[1].data]));
    expect(byId).toEqual({ g: { method: "POST" }, h: { method: "GET", response: small } });
  });

  it("keeps a new collection in memory when it cannot be stored", () => {
    vi.spyOn(window, "prompt").mockReturnValue("APIs");
    showCanvas([urlNode("u")]);
    localStorage.setItem("filler", "x".repeat(5_000_000 - 100));
    fireEvent.click(screen.getByLabelText("Nueva colección"));
    expect(
      within(screen.getByRole("region", { name: "Colecciones" })).getByText("APIs"),
    ).toBeInTheDocument();
    expect(screen.getByRole("alert")).toHaveTextContent("No se pudieron guardar las colecciones");
  });
});
