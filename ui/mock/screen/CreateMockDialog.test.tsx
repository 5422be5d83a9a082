import { act, fireEvent, render, screen } from "@testing-library/react";
import type { GeneratedMockApi } from "../../workspace/assistant/localGenerators";
import { CreateMockDialog } from "./CreateMockDialog";

function setup(generate?: (d: string) => Promise<GeneratedMockApi>) {
  const onCreate = vi.fn(() => true);
  const onClose = vi.fn();
  const view = render(
    <CreateMockDialog onClose={onClose} onCreate={onCreate} generate={generate} />,
  );
  return { onCreate, onClose, ...view };
}

const type = (placeholder: string, text: string) =>
  fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value: text } });
const click = (text: string) => fireEvent.click(screen.getByRole("button", { name: text }));
const fieldList = () =>
  screen.queryByRole("list", { name: "Campos" })?.textContent?.replace(/×/g, " | ") ?? "";

let alert: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  alert = vi.spyOn(window, "alert").mockImplementation(() => {});
});
afterEach(() => alert.mockRestore());

describe("CreateMockDialog", () => {
  it("shows every form error, clears each as its input changes, and creates once all pass", () => {
    const { onCreate } = setup();
    click("GET");
    click("Crear API");
    for (const text of [
      "El nombre es obligatorio",
      "Selecciona al menos un método",
      "La ruta es obligatoria",
      "El puerto es obligatorio",
    ]) {
      expect(screen.getByText(text)).toBeInTheDocument();
    }
    type("Ej: Users API", "Users");
    expect(screen.queryByText("El nombre es obligatorio")).toBeNull();
    click("POST");
    expect(screen.queryByText("Selecciona al menos un método")).toBeNull();
    type("api/users", "api/users");
    expect(screen.queryByText("La ruta es obligatoria")).toBeNull();

    for (const port of ["0", "65536", "abc", "80.5"]) {
      type("34512", port);
      click("Crear API");
      expect(screen.getByText("Puerto inválido (1-65535)")).toBeInTheDocument();
    }
    expect(onCreate).not.toHaveBeenCalled();
    type("34512", " 31000 ");
    expect(screen.queryByText("Puerto inválido (1-65535)")).toBeNull();
    click("Crear API");
    expect(onCreate).toHaveBeenCalledWith("Users", ["POST"], "api/users", " 31000 ", [], []);
  });

  it("fills the form from the Usuarios template and creates with or without its rows", () => {
    const { onCreate } = setup();
    type("34512", "31000");
    click("Usuarios");
    expect(screen.getByPlaceholderText("Ej: Users API")).toHaveValue("API Usuarios");
    expect(screen.getByPlaceholderText("api/users")).toHaveValue("api/usuarios");
    expect(screen.getByPlaceholderText("34512")).toHaveValue("31000");
    expect(
      ["GET", "POST", "PUT", "PATCH", "DELETE", "UPDATE"].filter(
        (m) => screen.getByRole("button", { name: m }).getAttribute("aria-pressed") === "true",
      ),
    ).toEqual(["GET", "POST", "DELETE"]);
    expect(fieldList()).toBe("nombrestring | emailstring | edadint | ");
    // One empty row to fill in.
    fireEvent.change(screen.getByLabelText("nombre 1"), { target: { value: "Ana" } });

    click("Crear sin registros");
    const fields = [
      { name: "nombre", type: "string" },
      { name: "email", type: "string" },
      { name: "edad", type: "int" },
    ];
    expect(onCreate).toHaveBeenLastCalledWith(
      "API Usuarios",
      ["GET", "POST", "DELETE"],
      "api/usuarios",
      "31000",
      fields,
      [],
    );
    click("Crear API");
    expect(onCreate).toHaveBeenLastCalledWith(
      "API Usuarios",
      ["GET", "POST", "DELETE"],
      "api/usuarios",
      "31000",
      fields,
      [{ nombre: "Ana", email: "", edad: "" }],
    );
  });

  it("keeps only what a value input of each type allows and adds fields with Enter", () => {
    setup();
    const value = () => screen.getByLabelText("Valor del campo");
    const kind = (t: string) =>
      fireEvent.change(screen.getByLabelText("Tipo del campo"), { target: { value: t } });

    kind("int");
    fireEvent.change(value(), { target: { value: "1a2-3" } });
    expect(value()).toHaveValue("123");
    kind("float");
    expect(value()).toHaveValue("");
    fireEvent.change(value(), { target: { value: "1.2.3x" } });
    expect(value()).toHaveValue("1.23");
    kind("bool");
    expect(value()).toHaveValue("true");
    kind("string");
    fireEvent.change(screen.getByLabelText("Longitud máxima"), { target: { value: "4a" } });
    expect(screen.getByLabelText("Longitud máxima")).toHaveValue("4");
    fireEvent.change(value(), { target: { value: "abcdef" } });
    expect(value()).toHaveValue("abcd");

    type("nombre", "  sku  ");
    fireEvent.keyDown(screen.getByPlaceholderText("nombre"), { key: "Enter" });
    expect(fieldList()).toBe("sku: abcdstring≤4 | ");
    expect(screen.getByPlaceholderText("nombre")).toHaveValue("");
    expect(value()).toHaveValue("");
    expect(screen.getByLabelText("Tipo del campo")).toHaveValue("string");
    // The first field made a row of the fields' values.
    expect(screen.getByLabelText("sku 1")).toHaveValue("abcd");

    type("nombre", "  ");
    click("Añadir campo");
    expect(fieldList()).toBe("sku: abcdstring≤4 | ");
  });

  it("adds fields in a batch, dropping pieces without a name", () => {
    setup();
    click("Añadir en lote");
    const area = screen.getByPlaceholderText("nombre:string, precio:int, descripcion:string");
    fireEvent.change(area, { target: { value: "a, b:int, :bool, c:text, , d:float:x" } });
    fireEvent.keyDown(area, { key: "Enter" });
    expect(fieldList()).toBe("astring | bint | cstring | dfloat | ");
    expect(area).toHaveValue("");
  });

  it("previews the answer the API will give", () => {
    setup();
    click("Vista previa respuesta");
    const preview = () => screen.getByText(/"id"|"message"/).textContent;
    expect(JSON.parse(preview()!)).toEqual({ message: "Agregá campos para ver la respuesta" });
    click("Tareas");
    expect(JSON.parse(preview()!)).toEqual([{ id: 1, titulo: "", completada: false }]);
  });

  it("reads a cURL command: JSON bodies give fields, other bodies clear them, none keeps them", () => {
    setup();
    click("Tareas");
    click("Importar cURL");
    const box = () => screen.getByLabelText("Comando cURL");

    fireEvent.change(box(), { target: { value: "curl -X POST api/x" } });
    click("Importar");
    expect(alert).toHaveBeenCalledWith("No se pudo interpretar el comando curl");
    expect(box()).toHaveValue("curl -X POST api/x");

    fireEvent.change(box(), { target: { value: "curl http://h/api/x" } });
    click("Importar");
    expect(screen.getByPlaceholderText("Ej: Users API")).toHaveValue("API desde cURL");
    expect(screen.getByPlaceholderText("api/users")).toHaveValue("api/x");
    expect(fieldList()).toBe("titulostring | completadabool | ");
    expect(screen.queryByLabelText("Comando cURL")).toBeNull();

    click("Importar cURL");
    fireEvent.change(box(), {
      target: { value: `curl -X PUT 'http://h/v1/items' -d '{"nombre":"<b>x</b>","edad":3}'` },
    });
    click("Importar");
    expect(fieldList()).toBe("nombrestring | edadint | ");
    expect(screen.getByRole("button", { name: "PUT" })).toHaveAttribute("aria-pressed", "true");

    click("Importar cURL");
    fireEvent.change(box(), { target: { value: "curl http://h/x -d 'a=1' -d b=2" } });
    click("Importar");
    expect(fieldList()).toBe("");
    // A body that gives no fields is shown as it came, with a word on why.
    const note = screen.getByRole("status");
    expect(note).toHaveTextContent("no es un objeto JSON");
    expect(note.querySelector("pre")).toHaveTextContent(/^a=1&b=2$/);

    // The body as the shell hands it on: a JSON object after all.
    click("Importar cURL");
    fireEvent.change(box(), {
      target: {
        value: `curl http://h/api/notas \\\n  -d '{"texto":"it'\\''s","orden":2}'`,
      },
    });
    click("Importar");
    expect(fieldList()).toBe("textostring | ordenint | ");
    expect(screen.queryByRole("status")).toBeNull();

    click("Importar cURL");
    fireEvent.change(box(), { target: { value: `curl --json '[{"a":1}]' http://h/lote` } });
    click("Importar");
    expect(fieldList()).toBe("");
    expect(screen.getByRole("status").querySelector("pre")).toHaveTextContent('[{"a":1}]');
    expect(screen.getByRole("button", { name: "POST" })).toHaveAttribute("aria-pressed", "true");
  });

  it("takes a generated proposal; a failure alerts and keeps the form", async () => {
    const generate = vi
      .fn<(d: string) => Promise<GeneratedMockApi>>()
      .mockResolvedValueOnce({
        name: "Libros",
        path: "//api/libros",
        methods: ["GET", "PATCH"],
        fields: [
          { name: "titulo", type: "string" },
          { name: "paginas", type: "int" },
        ],
        body: "{}",
        sampleData: [{ titulo: "Ficciones", paginas: 200 }, { titulo: null }],
      })
      .mockResolvedValueOnce({
        name: "Tareas",
        path: "/api/tareas",
        methods: ["GET"],
        fields: [],
        body: "",
        replaced: "La IA no devolvió nada: se usó el generador local.",
      })
      .mockResolvedValueOnce({ name: "x" } as GeneratedMockApi);
    setup(generate);
    click("Generar con IA");
    click("Generar");
    expect(generate).not.toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText("Descripción"), { target: { value: " libros " } });
    await act(async () => click("Generar"));
    expect(generate).toHaveBeenCalledWith("libros");
    expect(screen.getByPlaceholderText("Ej: Users API")).toHaveValue("Libros");
    expect(screen.getByPlaceholderText("api/users")).toHaveValue("api/libros");
    expect(screen.getByLabelText("Tipo del campo")).toHaveValue("int");
    expect(screen.getByLabelText("titulo 1")).toHaveValue("Ficciones");
    expect(screen.getByLabelText("paginas 1")).toHaveValue("200");
    expect(screen.getByLabelText("titulo 2")).toHaveValue("");
    expect(screen.queryByRole("status")).toBeNull();

    // The local generator standing in for the service says so.
    await act(async () => click("Generar"));
    expect(screen.getByPlaceholderText("Ej: Users API")).toHaveValue("Tareas");
    expect(screen.getByRole("status")).toHaveTextContent(
      "La IA no devolvió nada: se usó el generador local.",
    );

    await act(async () => click("Generar"));
    expect(alert).toHaveBeenCalledWith(expect.stringMatching(/^Error al generar con IA: /));
    expect(screen.getByPlaceholderText("Ej: Users API")).toHaveValue("Tareas");
  });

  it("changes nothing when the proposal arrives after the dialog closed", async () => {
    let answer!: (a: GeneratedMockApi) => void;
    const { unmount } = setup(() => new Promise((r) => (answer = r)));
    const errors = vi.spyOn(console, "error");
    click("Generar con IA");
    fireEvent.change(screen.getByLabelText("Descripción"), { target: { value: "usuarios" } });
    click("Generar");
    expect(screen.getByText("Generando...")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Generando..." })).toBeDisabled();
    unmount();
    await act(async () => answer({ name: "n", path: "p", methods: [], fields: [], body: "" }));
    expect(alert).not.toHaveBeenCalled();
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
  });

  it("closes by its button, Cancelar and the backdrop, not by a click inside", () => {
    const { onClose } = setup();
    fireEvent.click(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId("modal-backdrop"));
    click("Cancelar");
    click("Cerrar");
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});
