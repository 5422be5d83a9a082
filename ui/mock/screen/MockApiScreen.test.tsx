import {
  act,
  createEvent,
  fireEvent,
  render,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import type { Mock } from "vitest";
import type { MockApi } from "../mockApis";
import { fakeBridge, fillLocalStorage, flushPendingWrites, mockApi } from "../testing";

vi.mock("../../shell/download", () => ({ downloadText: vi.fn() }));

const api = mockApi;
const store = (list: MockApi[]) => localStorage.setItem("varqo-mock-apis", JSON.stringify(list));
const stored = (): MockApi[] => {
  flushPendingWrites();
  return JSON.parse(localStorage.getItem("varqo-mock-apis")!);
};
const registry = () => JSON.parse(localStorage.getItem("varqo-running-servers") ?? "[]");

let alert: ReturnType<typeof vi.spyOn>;
let props: { onClose: Mock<() => void>; onTestInCanvas: Mock<(api: MockApi) => void> };

/** A fresh page load: the screen module and its stores loaded anew. */
async function open(list: MockApi[]) {
  store(list);
  const { MockApiScreen } = await import("./MockApiScreen");
  props = { onClose: vi.fn<() => void>(), onTestInCanvas: vi.fn<(api: MockApi) => void>() };
  return render(<MockApiScreen {...props} />);
}

const click = (name: string | RegExp) => fireEvent.click(screen.getByRole("button", { name }));
const sidebar = () => within(screen.getByLabelText("Lista de APIs"));
const selectApi = (name: string) => fireEvent.click(sidebar().getByText(name));
const tabNames = () =>
  screen.queryByRole("tablist", { name: "Pestañas" })
    ? within(screen.getByRole("tablist", { name: "Pestañas" }))
        .queryAllByRole("tab")
        .map((t) => t.textContent)
    : [];
const inDialog = (name: string | RegExp) =>
  fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name }));
const toggle = (method: string) =>
  fireEvent.click(
    within(screen.getByRole("group", { name: "Métodos" })).getByRole("button", { name: method }),
  );

beforeEach(() => {
  vi.resetModules();
  localStorage.clear();
  sessionStorage.clear();
  alert = vi.spyOn(window, "alert").mockImplementation(() => {});
});
afterEach(() => {
  // Nothing this test changed is written into the next one's store.
  flushPendingWrites();
  delete window.__VARQO_IPC__;
  alert.mockRestore();
  vi.restoreAllMocks();
});

describe("MockApiScreen", () => {
  it("opens a tab for the API chosen, replaces the active tab's API, and closes tabs in order", async () => {
    await open([api("a"), api("b"), api("c")]);
    expect(screen.getByText("Selecciona una API")).toBeInTheDocument();
    expect(tabNames()).toEqual([]);

    selectApi("API a");
    expect(tabNames()).toEqual(["API a"]);
    selectApi("API b");
    expect(tabNames()).toEqual(["API b"]);
    click("Nueva pestaña");
    expect(tabNames()).toEqual(["API b", "Nueva pestaña"]);
    expect(screen.getByText("API aún no seleccionada")).toBeInTheDocument();
    expect(screen.getByText("Elige una desde la barra lateral")).toBeInTheDocument();
    selectApi("API c");
    click("Nueva pestaña");
    selectApi("API a");
    expect(tabNames()).toEqual(["API b", "API c", "API a"]);

    // Closing the active tab makes the tab now in its place active, else the last.
    fireEvent.click(screen.getByRole("tab", { name: "API c" }));
    fireEvent.click(screen.getAllByRole("button", { name: "Cerrar pestaña" })[1]);
    expect(screen.getByRole("tab", { selected: true })).toHaveTextContent("API a");
    fireEvent.click(screen.getAllByRole("button", { name: "Cerrar pestaña" })[1]);
    expect(screen.getByRole("tab", { selected: true })).toHaveTextContent("API b");
    fireEvent.click(screen.getAllByRole("button", { name: "Cerrar pestaña" })[0]);
    expect(tabNames()).toEqual([]);
    expect(screen.getByText("Presiona + para abrir una pestaña")).toBeInTheDocument();
  });

  it("creates an API from the dialog and shows it; refuses a 21st with the limit's alert", async () => {
    await open(Array.from({ length: 19 }, (_, i) => api("s" + i)));
    click("Nueva API");
    fireEvent.change(screen.getByPlaceholderText("34512"), { target: { value: "31500" } });
    click("Usuarios");
    click("Crear sin registros");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(tabNames()).toEqual(["API Usuarios"]);
    const created = stored()[19];
    expect(created).toMatchObject({ name: "API Usuarios", port: 31500, sampleData: [] });
    expect(JSON.parse(created.responseBody)).toEqual({
      message: "api vacía",
      hint: "Agregá datos de ejemplo en el editor",
    });

    click("Nueva API");
    fireEvent.change(screen.getByPlaceholderText("34512"), { target: { value: "31501" } });
    click("Tareas");
    click("Crear API");
    expect(alert).toHaveBeenCalledWith("Límite de 20 APIs de prueba alcanzado");
    expect(stored()).toHaveLength(20);
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });

  it("edits only a stopped API; invalid edit values keep edit mode", async () => {
    await open([api("a", { running: true, serverId: "mock_1" }), api("b")]);
    selectApi("API a");
    expect(screen.queryByRole("button", { name: "Editar" })).toBeNull();
    selectApi("API b");
    click("Editar");
    const port = screen.getByDisplayValue("31000");
    for (const [bad, said] of [
      ["", "El puerto es obligatorio"],
      ["0", "Puerto inválido (1-65535)"],
      ["99999", "Puerto inválido (1-65535)"],
      ["abc", "Puerto inválido (1-65535)"],
    ]) {
      fireEvent.change(port, { target: { value: bad } });
      expect(screen.queryByText(said)).toBeNull();
      click("Guardar");
      expect(screen.getByRole("button", { name: "Guardar" })).toBeInTheDocument();
      expect(screen.getByText(said)).toBeInTheDocument();
    }
    fireEvent.change(port, { target: { value: " 8081 " } });
    fireEvent.change(screen.getByLabelText("Nombre"), { target: { value: "  Otra  " } });
    toggle("GET");
    click("Guardar");
    expect(screen.getByRole("button", { name: "Guardar" })).toBeInTheDocument();
    expect(screen.getByText("Selecciona al menos un método")).toBeInTheDocument();
    toggle("DELETE");
    click("Guardar");
    expect(screen.queryByRole("button", { name: "Guardar" })).toBeNull();
    expect(stored()[1]).toMatchObject({ name: "Otra", port: 8081, methods: ["DELETE"] });
  });

  it("starts and stops through the commands; Iniciar waits for the start in flight", async () => {
    let answer!: (v: unknown) => void;
    const calls = fakeBridge({ start_mock_server: () => new Promise((r) => (answer = r)) });
    await open([api("a")]);
    selectApi("API a");
    expect(screen.getByText("Detenido")).toBeInTheDocument();
    click("Iniciar");
    expect(screen.getByRole("button", { name: "Iniciar" })).toBeDisabled();
    click("Iniciar");
    await act(async () => answer({ url: "http://127.0.0.1:31000/pa", id: "mock_9" }));
    expect(calls.filter((c) => c.name === "start_mock_server")).toHaveLength(1);
    expect(screen.getByText("Activo")).toBeInTheDocument();
    expect(registry()).toEqual([{ id: "mock_9", apiId: "a", name: "API a", port: 31000 }]);

    click("Probar");
    expect(props.onTestInCanvas).toHaveBeenCalledWith(
      expect.objectContaining({ id: "a", running: true }),
    );

    await act(async () => click("Detener"));
    expect(calls.at(-1)).toEqual({ name: "stop_mock_server", args: { id: "mock_9" } });
    expect(screen.getByText("Detenido")).toBeInTheDocument();
    expect(registry()).toEqual([]);
  });

  it("a double click on Iniciar starts the API and leaves it running", async () => {
    const calls = fakeBridge({
      start_mock_server: async () => ({ url: "http://127.0.0.1:31000/pa", id: "mock_9" }),
    });
    await open([api("a")]);
    selectApi("API a");
    // The start answers between the two clicks: the second lands on "Detener".
    await act(async () =>
      fireEvent.click(screen.getByRole("button", { name: "Iniciar" }), { detail: 1 }),
    );
    await act(async () =>
      fireEvent.click(screen.getByRole("button", { name: "Detener" }), { detail: 2 }),
    );
    expect(calls.filter((c) => c.name.includes("mock")).map((c) => c.name)).toEqual([
      "start_mock_server",
    ]);
    expect(screen.getByText("Activo")).toBeInTheDocument();
  });

  it("Detener marks stopped an API shown running that has no server id", async () => {
    const calls = fakeBridge();
    await open([api("a", { running: true, serverId: null })]);
    selectApi("API a");
    await act(async () => click("Detener"));
    expect(screen.getByText("Detenido")).toBeInTheDocument();
    expect(stored()[0]).toMatchObject({ running: false, serverId: null });
    expect(calls.filter((c) => c.name.includes("mock"))).toEqual([]);
  });

  it("an edit of a running API's answer restarts its server on its port and says so", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let started = 9;
    const calls = fakeBridge({
      start_mock_server: async () => ({
        url: "http://127.0.0.1:31000/pa",
        id: "mock_" + started++,
      }),
    });
    sessionStorage.setItem("varqo-mock-restored", "1");
    await open([api("a", { running: true, serverId: "mock_1", methods: ["GET", "POST"] })]);
    selectApi("API a");
    fireEvent.change(screen.getByLabelText("Body"), { target: { value: "[1]" } });
    fireEvent.change(screen.getByLabelText("Body"), { target: { value: "[1, 2]" } });
    expect(screen.getByRole("status")).toHaveTextContent(
      "Se reiniciará el servidor para aplicar los cambios…",
    );
    // Typing on: one restart once the edits pause.
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    const serverCalls = calls.filter((c) => c.name.includes("mock"));
    expect(serverCalls.map((c) => c.name)).toEqual(["stop_mock_server", "start_mock_server"]);
    expect(serverCalls[0].args).toEqual({ id: "mock_1" });
    expect(serverCalls[1].args.config).toMatchObject({
      port: 31000,
      methodConfigs: [{ method: "GET", body: "[1, 2]" }],
    });
    expect(stored()[0]).toMatchObject({ running: true, serverId: "mock_9", port: 31000 });
    expect(registry()).toEqual([{ id: "mock_9", apiId: "a", name: "API a", port: 31000 }]);
    expect(screen.getByRole("status")).toHaveTextContent(
      "Cambios aplicados: el servidor se reinició en el puerto 31000.",
    );
    // Edits that leave the answers as they were restart nothing.
    fireEvent.change(screen.getByLabelText("Colección"), { target: { value: "Tienda" } });
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(calls.filter((c) => c.name.includes("mock"))).toHaveLength(2);
    vi.useRealTimers();
  });

  it("on an API with fields, says the body, status and templates are not used", async () => {
    await open([
      api("a", { methods: ["GET", "POST"], fields: [{ name: "nombre", type: "string" }] }),
      api("b"),
    ]);
    selectApi("API a");
    expect(
      screen.getByText(/el status, el body y los templates dinámicos no se usan/),
    ).toBeInTheDocument();
    expect(screen.queryByLabelText("Body")).toBeNull();
    expect(screen.queryByRole("button", { name: "404" })).toBeNull();
    expect(screen.queryByText("Templates dinámicos")).toBeNull();
    selectApi("API b");
    expect(screen.getByLabelText("Body")).toBeInTheDocument();
  });

  it("deleting a running API stops its server and forgets it; its tab shows none", async () => {
    const calls = fakeBridge();
    localStorage.setItem(
      "varqo-running-servers",
      JSON.stringify([{ id: "mock_1", apiId: "a", name: "API a", port: 31000 }]),
    );
    sessionStorage.setItem("varqo-mock-restored", "1");
    await open([api("a", { running: true, serverId: "mock_1" }), api("b")]);
    selectApi("API a");
    click("Eliminar");
    expect(screen.getByText("La API está en ejecución. ¿Detener y eliminar?")).toBeInTheDocument();
    await act(async () => inDialog("Eliminar"));
    expect(calls.filter((c) => c.name.includes("mock"))).toEqual([
      { name: "stop_mock_server", args: { id: "mock_1" } },
    ]);
    expect(registry()).toEqual([]);
    expect(stored().map((a) => a.id)).toEqual(["b"]);
    expect(tabNames()).toEqual(["Nueva pestaña"]);

    selectApi("API b");
    click("Eliminar");
    expect(screen.getByText("¿Eliminar esta API definitivamente?")).toBeInTheDocument();
    inDialog("Cancelar");
    expect(stored()).toHaveLength(1);
  });

  it("duplicates after asking, as a stopped copy on a new port; at 20 alerts and adds nothing", async () => {
    await open([api("a", { running: true, serverId: "mock_1", pinned: true, collection: "G" })]);
    selectApi("API a");
    click("Duplicar");
    expect(screen.getByText('¿Crear una copia de "API a"?')).toBeInTheDocument();
    inDialog("Duplicar");
    const copy = stored()[1];
    expect(copy).toMatchObject({
      name: "API a (copia)",
      running: false,
      serverId: null,
      pinned: true,
      collection: "G",
    });
    expect(copy.port).toBeGreaterThanOrEqual(30000);
    expect(copy.port).toBeLessThan(40000);
    expect(copy.id).not.toBe("a");
    expect(tabNames()).toEqual(["API a (copia)"]);
  });

  it("refuses a duplicate when 20 APIs exist", async () => {
    await open(Array.from({ length: 20 }, (_, i) => api("s" + i)));
    selectApi("API s0");
    click("Duplicar");
    inDialog("Duplicar");
    expect(alert).toHaveBeenCalledWith("Límite de 20 APIs de prueba alcanzado");
    expect(stored()).toHaveLength(20);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("shows the last request and the history of the running server, with the four alerts", async () => {
    const fetch = vi.spyOn(globalThis, "fetch");
    const json = (status: number, body: unknown) => () =>
      Promise.resolve(new Response(JSON.stringify(body), { status }));
    await open([api("a", { running: true, serverId: "mock_1", port: 31777 })]);
    selectApi("API a");

    fetch.mockImplementationOnce(json(200, { method: "POST", path: "pa", body: '{"x":1}' }));
    await act(async () => click("Inspeccionar"));
    expect(fetch).toHaveBeenLastCalledWith("http://127.0.0.1:31777/__inspect");
    const dialog = within(screen.getByRole("dialog", { name: "Última petición" }));
    expect(dialog.getByText("POST")).toBeInTheDocument();
    expect(dialog.getByText("/pa")).toBeInTheDocument();
    expect(dialog.getByText('{"x":1}')).toBeInTheDocument();
    fireEvent.click(screen.getByTestId("modal-backdrop"));

    fetch.mockImplementationOnce(json(200, [{ method: "GET", path: "pa", body: "" }]));
    await act(async () => click("Historial"));
    expect(fetch).toHaveBeenLastCalledWith("http://127.0.0.1:31777/__history");
    expect(screen.getByRole("dialog", { name: "Historial de peticiones" })).toHaveTextContent(
      '"method": "GET"',
    );
    inDialog("Cerrar");

    for (const [button, failing, message] of [
      [
        "Inspeccionar",
        json(404, { error: "No requests yet" }),
        "No hay peticiones registradas aún",
      ],
      [
        "Inspeccionar",
        () => Promise.reject(new TypeError("refused")),
        "Error al consultar el inspector",
      ],
      [
        "Inspeccionar",
        () => Promise.resolve(new Response("not json")),
        "Error al consultar el inspector",
      ],
      ["Historial", json(500, {}), "No hay historial disponible"],
      [
        "Historial",
        () => Promise.reject(new TypeError("refused")),
        "Error al consultar el historial",
      ],
    ] as const) {
      fetch.mockImplementationOnce(failing);
      await act(async () => click(button));
      expect(alert).toHaveBeenLastCalledWith(message);
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(screen.getByRole("button", { name: "Inspeccionar" })).toBeEnabled();
    }
  });

  it("exports the whole record as held, under the mock- file name", async () => {
    const { downloadText } = await import("../../shell/download");
    const record = api("a", { name: "Mi   API\tDe Prueba", running: true, serverId: "mock_1" });
    await open([record]);
    selectApi("Mi API De Prueba");
    click("Exportar");
    expect(downloadText).toHaveBeenCalledWith(
      "mock-mi-api-de-prueba.json",
      JSON.stringify(record, null, 2),
      "application/json",
    );
  });

  it("restores the recorded servers at the first opening and says so", async () => {
    fakeBridge({
      start_mock_server: async (args) => {
        const { port } = args.config as { port: number };
        return { url: "http://127.0.0.1:" + port, id: "mock_" + port };
      },
    });
    localStorage.setItem(
      "varqo-running-servers",
      JSON.stringify([
        { id: "mock_old", apiId: "a", name: "API a", port: 31001 },
        { id: "mock_old2", apiId: "b", name: "API b", port: 31002 },
      ]),
    );
    await open([
      api("a", { running: true, serverId: "mock_old", port: 31001 }),
      api("b", { running: true, serverId: "mock_old2", port: 31002 }),
    ]);
    expect(screen.getByText("2 servidores restaurados automáticamente.")).toBeInTheDocument();
    await waitFor(() => expect(registry()).toHaveLength(2));
    expect(stored().map((a) => a.serverId)).toEqual(["mock_31001", "mock_31002"]);
    click("OK");
    expect(screen.queryByText(/restaurados automáticamente/)).toBeNull();
  });

  it("shows names with markup as text everywhere", async () => {
    const name = '<img src=x onerror="window.__pwned=1">"Tienda"';
    await open([api("a", { name, collection: "<b>grupo</b>" })]);
    selectApi(name);
    expect(screen.getAllByText(name)).toHaveLength(3); // sidebar, tab, header
    expect(screen.getByText("<b>grupo</b>")).toBeInTheDocument();
    click("Eliminar");
    expect(document.querySelector("img")).toBeNull();
    expect((window as { __pwned?: number }).__pwned).toBeUndefined();
  });

  it("keeps working on a full local store and says why nothing is saved", async () => {
    await open([api("a")]);
    const emptyAgain = fillLocalStorage();
    selectApi("API a");
    fireEvent.change(screen.getByLabelText("Body"), { target: { value: "z".repeat(1000) } });
    act(flushPendingWrites);
    expect(screen.getByRole("alert")).toHaveTextContent(
      "No se pudieron guardar las APIs de prueba: el almacenamiento local está lleno.",
    );
    expect(screen.getByLabelText("Body")).toHaveValue("z".repeat(1000));
    expect(stored()[0].responseBody).toBe("");
    emptyAgain();
    fireEvent.change(screen.getByLabelText("Body"), { target: { value: "ok" } });
    act(flushPendingWrites);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(stored()[0].methodBodies.GET.responseBody).toBe("ok");
  });

  it("warns, keeping them all, when more than 20 APIs are stored", async () => {
    await open(Array.from({ length: 22 }, (_, i) => api("s" + i)));
    expect(screen.getByText(/Hay 22 APIs de prueba y el límite es 20/)).toBeInTheDocument();
    expect(stored()).toHaveLength(22);
  });
});

describe("the import dialogs", () => {
  const openApi = JSON.stringify({
    openapi: "3.0.0",
    info: { title: "Tienda" },
    paths: Object.fromEntries(
      ["a", "b", "c", "d", "e"].map((g) => [`/${g}/items`, { get: { summary: "Listar " + g } }]),
    ),
  });
  const postman = JSON.stringify({
    item: [{ name: "Get Users", request: { method: "get", url: "https://h.test/users" } }],
  });

  async function importText(kind: "Importar OpenAPI" | "Importar Postman", text: string) {
    click(kind);
    const dialog = within(screen.getByRole("dialog", { name: kind }));
    fireEvent.change(dialog.getByRole("textbox"), { target: { value: text } });
    await act(async () => fireEvent.click(dialog.getByRole("button", { name: "Importar" })));
    // The import first yields a turn so its spinner can show; a timer queued
    // after that one runs once the import has finished.
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
  }

  it("adds only up to 20 APIs and says how many the limit left out", async () => {
    await open(Array.from({ length: 18 }, (_, i) => api("s" + i)));
    await importText("Importar OpenAPI", openApi);
    expect(alert).toHaveBeenCalledWith(
      "Se encontraron 5 APIs y se importaron 2: el límite de 20 APIs de prueba dejó fuera las 3 restantes",
    );
    expect(
      stored()
        .map((a) => a.name)
        .slice(18),
    ).toEqual(["Listar a", "Listar b"]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("keeps a pasted document of megabytes out of the text box, and imports it", async () => {
    await open([]);
    click("Importar OpenAPI");
    const dialog = () => within(screen.getByRole("dialog", { name: "Importar OpenAPI" }));
    const paste = (text: string) => {
      const box = dialog().getByRole("textbox");
      const event = createEvent.paste(box);
      Object.assign(event, { clipboardData: { getData: () => text } });
      fireEvent(box, event);
      return event;
    };
    // A short paste goes into the box as the engine puts it.
    expect(paste("openapi: 3.0.0").defaultPrevented).toBe(false);
    // Past 64 K characters: the document is kept aside, with its size and start.
    const large = openApi.slice(0, -1) + ', "x-relleno": "' + "r".repeat(200_000) + '"}';
    expect(paste(large).defaultPrevented).toBe(true);
    expect(dialog().queryByRole("textbox")).toBeNull();
    expect(dialog().getByText("Documento pegado: 196 KB")).toBeInTheDocument();
    expect(dialog().getByText(/^\{"openapi":"3.0.0"/)).toBeInTheDocument();

    fireEvent.click(dialog().getByRole("button", { name: "Quitar" }));
    expect(dialog().getByRole("textbox")).toHaveValue("");
    paste(large);
    await act(async () => fireEvent.click(dialog().getByRole("button", { name: "Importar" })));
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(alert).toHaveBeenCalledWith("5 APIs importadas correctamente");
    // Opened again, the dialog is empty.
    click("Importar OpenAPI");
    expect(dialog().getByRole("textbox")).toHaveValue("");
  });

  it("says what the cap left out when nothing or not all could be added", async () => {
    const { importReport } = await import("./MockApiScreen/importReport");
    expect(importReport("openapi", 422, 0)).toBe(
      "Se encontraron 422 APIs y se importaron 0: el límite de 20 APIs de prueba dejó fuera las 422 restantes",
    );
    expect(importReport("postman", 23, 20)).toBe(
      "Se encontraron 23 endpoints y se importaron 20: el límite de 20 APIs de prueba dejó fuera los 3 restantes",
    );
    expect(importReport("openapi", 21, 20)).toBe(
      "Se encontraron 21 APIs y se importaron 20: el límite de 20 APIs de prueba dejó fuera la restante",
    );
    expect(importReport("postman", 3, 3)).toBe("3 endpoints importados correctamente");
    expect(importReport("openapi", 1, 1)).toBe("1 API importada correctamente");
  });

  it("imports a Postman collection, one API per endpoint", async () => {
    await open([]);
    await importText("Importar Postman", postman);
    expect(alert).toHaveBeenCalledWith("1 endpoint importado correctamente");
    expect(stored()[0]).toMatchObject({ name: "Get Users", methods: ["GET"], path: "users" });
  });

  it.each([
    ["Importar Postman", "no es json", "Error al importar: JSON inválido"],
    ["Importar Postman", "{}", "Error al importar: No se encontraron items en la colección"],
    [
      "Importar Postman",
      '{"item":[{"name":"x"}]}',
      "Error al importar: No se encontraron endpoints en la colección",
    ],
    [
      "Importar OpenAPI",
      "title: hola",
      "Error al importar: No se encontraron endpoints en la especificación",
    ],
    [
      "Importar OpenAPI",
      "[1, 2]",
      "Error al importar: No se encontraron endpoints en la especificación",
    ],
  ] as const)(
    "%s of %j fails with its message and keeps the dialog and its text",
    async (kind, text, message) => {
      await open([api("a")]);
      await importText(kind, text);
      expect(alert).toHaveBeenCalledWith(message);
      const dialog = within(screen.getByRole("dialog", { name: kind }));
      expect(dialog.getByRole("textbox")).toHaveValue(text);
      expect(stored()).toHaveLength(1);
    },
  );

  describe("a new API is selected and scrolled into view in the list", () => {
    let scrolled: string[];
    beforeEach(() => {
      scrolled = [];
      Element.prototype.scrollIntoView = vi.fn(function (this: Element) {
        scrolled.push(this.textContent ?? "");
      });
    });
    afterEach(() => {
      delete (Element.prototype as Partial<Element>).scrollIntoView;
    });
    const selected = () => sidebar().getByRole("button", { current: true });

    it.each([
      [
        "created, with a filter and a search that would hide it",
        () => {
          fireEvent.click(screen.getByRole("button", { name: "POST" }));
          fireEvent.change(screen.getByLabelText("Buscar APIs"), { target: { value: "zz" } });
          click("Nueva API");
          fireEvent.change(screen.getByPlaceholderText("34512"), { target: { value: "31500" } });
          fireEvent.change(screen.getByPlaceholderText("Ej: Users API"), {
            target: { value: "Zeta" },
          });
          fireEvent.change(screen.getByPlaceholderText("api/users"), { target: { value: "z" } });
          click("Crear API");
        },
        "Zeta",
      ],
      ["imported", () => importText("Importar Postman", postman), "Get Users"],
      [
        "duplicated",
        () => {
          selectApi("API s3");
          click("Duplicar");
          inDialog("Duplicar");
        },
        "API s3 (copia)",
      ],
    ])("%s", async (_, make, name) => {
      await open(Array.from({ length: 12 }, (_, i) => api("s" + i)));
      await make();
      expect(selected()).toHaveTextContent(name);
      expect(tabNames()).toEqual([name]);
      expect(scrolled.at(-1)).toContain(name);
    });

    it("made by GitHub import before the manager opened", async () => {
      store(Array.from({ length: 12 }, (_, i) => api("s" + i)));
      const { addMockApisFirst } = await import("../mockApiStore");
      addMockApisFirst([api("gh-1", { name: "Desde GitHub" }), api("gh-2")]);
      await open(JSON.parse(localStorage.getItem("varqo-mock-apis")!));
      expect(selected()).toHaveTextContent("Desde GitHub");
      expect(scrolled.at(-1)).toContain("Desde GitHub");
    });
  });

  it("keeps the pasted text when closed without importing; Importar waits for text", async () => {
    await open([]);
    click("Importar OpenAPI");
    const dialog = () => within(screen.getByRole("dialog", { name: "Importar OpenAPI" }));
    expect(dialog().getByRole("button", { name: "Importar" })).toBeDisabled();
    fireEvent.change(dialog().getByRole("textbox"), { target: { value: "  " } });
    expect(dialog().getByRole("button", { name: "Importar" })).toBeDisabled();
    fireEvent.change(dialog().getByRole("textbox"), { target: { value: "openapi: 3" } });
    click("Cancelar");
    click("Importar OpenAPI");
    expect(dialog().getByRole("textbox")).toHaveValue("openapi: 3");
  });
});
