import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import type { MockApi } from "../mockApis";
import { normalizeMockApis } from "../normalize";
import { MockDetailPanel } from "./MockDetailPanel";
import { recordCount } from "./MockDetailPanel/BehaviourSection";
import { useApiEditing } from "./MockDetailPanel/useApiEditing";
import { MockSidebar } from "./MockSidebar";

const api = (stored: Record<string, unknown>): MockApi =>
  normalizeMockApis([{ id: "a", name: "Usuarios", path: "users", port: 31000, ...stored }])[0];

/** The panel over an API held here, its edits applied as the screen applies them. */
function Harness({
  initial,
  method,
  seen,
}: {
  initial: MockApi;
  method: string;
  seen(a: MockApi): void;
}) {
  const [a, setA] = useState(initial);
  const noop = () => {};
  const editing = useApiEditing(a);
  return (
    <MockDetailPanel
      api={a}
      activeMethod={method}
      onSetActiveMethod={noop}
      editing={editing}
      collections={[]}
      actions={{
        start: noop,
        stop: noop,
        inspect: noop,
        history: noop,
        duplicate: noop,
        exportApi: noop,
        confirmDelete: noop,
        change: (edit) =>
          setA((x) => {
            const next = edit(x);
            seen(next);
            return next;
          }),
      }}
    />
  );
}

function setup(initial: MockApi, method = "GET") {
  const seen = vi.fn<(a: MockApi) => void>();
  render(<Harness initial={initial} method={method} seen={seen} />);
  return () => seen.mock.lastCall![0];
}

describe("MockDetailPanel", () => {
  it("appends a template to the body the method shows, creating its member from the API's body", () => {
    const last = setup(api({ methods: ["GET", "POST"], responseBody: "[1]" }), "POST");
    fireEvent.click(screen.getByText("Templates dinámicos"));
    fireEvent.click(screen.getByRole("button", { name: "{{$uuid}}" }));
    expect(last().methodBodies.POST).toEqual({
      statusCode: 200,
      responseBody: "[1]{{$uuid}}",
      responseHeaders: [],
    });
    expect(screen.getByLabelText("Body")).toHaveValue("[1]{{$uuid}}");
    fireEvent.click(screen.getByRole("button", { name: "404" }));
    expect(last().methodBodies.POST.statusCode).toBe(404);
    expect(screen.getByRole("button", { name: "404" })).toHaveAttribute("aria-pressed", "true");
  });

  it.each([
    ["GET", ["GET /users→ array con 3 elementos", "GET /users/:id→ un elemento por ID"]],
    [
      "POST",
      [
        "POST /users→ crea recurso, genera ID auto",
        "Envía body con los campos, se mezcla con los valores por defecto",
      ],
    ],
    [
      "DELETE",
      [
        "DELETE /users/:id→ elimina recurso por ID",
        ":id — path param obligatorio (último segmento de la ruta)",
      ],
    ],
    [
      "UPDATE",
      [
        "UPDATE /users/:id→ actualiza recurso por ID",
        "Envía body con los campos a actualizar + :id en la ruta",
      ],
    ],
    ["PUT", []],
  ])("describes what %s does", (method, lines) => {
    setup(
      api({ methods: [method], fields: [{ name: "edad", type: "int", value: "3", maxLength: 2 }] }),
      method,
    );
    const section = screen.getByText("Comportamiento — " + method).closest("section")!;
    const texts = [...section.querySelectorAll("p")].map((p) =>
      p.textContent!.replace(/\s+/g, " ").replace(" →", "→"),
    );
    expect(texts).toEqual(lines);
    const fieldLines = within(section)
      .queryAllByRole("listitem")
      .map((li) => li.textContent);
    expect(fieldLines).toEqual(method === "DELETE" ? [] : ["edad: 3 ≤2int"]);
  });

  it("generates a clamped number of records and edits a row when its input loses focus", () => {
    const last = setup(api({ fields: [{ name: "edad", type: "int" }] }));
    const count = screen.getByLabelText("Cantidad de registros");
    fireEvent.change(count, { target: { value: "50" } });
    expect(count).toHaveValue(20);
    fireEvent.change(count, { target: { value: "0" } });
    expect(count).toHaveValue(1);
    fireEvent.change(count, { target: { value: "3" } });
    fireEvent.click(screen.getByRole("button", { name: "Generar" }));
    expect(last().sampleData).toHaveLength(3);
    expect(screen.getByText("Editar datos (3 registros)")).toBeInTheDocument();

    fireEvent.click(screen.getByText("Editar datos (3 registros)"));
    const cell = screen.getByLabelText("edad 2");
    // Out of the generated ages (18 to 67), so the edit is always a change.
    fireEvent.change(cell, { target: { value: "99" } });
    expect(last().sampleData[1].edad).not.toBe("99");
    fireEvent.blur(cell);
    expect(last().sampleData[1].edad).toBe("99");
    expect(JSON.parse(last().responseBody)[1]).toEqual({ id: 2, edad: 99 });
    fireEvent.click(screen.getByRole("button", { name: "Quitar registro 1" }));
    expect(last().sampleData).toHaveLength(2);
    expect(screen.getByLabelText("edad 1")).toHaveValue("99");
  });

  it("keeps typing across Tab in the sample table, under the fields' headings", async () => {
    const last = setup(
      api({
        fields: [
          { name: "nombre", type: "string" },
          { name: "edad", type: "int" },
        ],
        sampleData: [{ nombre: "Ana", edad: "30" }],
      }),
    );
    const user = userEvent.setup();
    await user.click(screen.getByText("Editar datos (1 registro)"));
    expect(screen.getAllByRole("columnheader").map((h) => h.textContent)).toEqual([
      "nombre",
      "edad",
      "",
    ]);
    await user.tripleClick(screen.getByLabelText("nombre 1"));
    await user.keyboard("Eva");
    await user.tab();
    await user.keyboard("{Control>}a{/Control}41");
    expect(screen.getByLabelText("edad 1")).toHaveFocus();
    expect(last().sampleData).toEqual([{ nombre: "Eva", edad: "30" }]);
    await user.tab();
    expect(last().sampleData).toEqual([{ nombre: "Eva", edad: "41" }]);
  });

  it.each([
    ["1", 1],
    ["20", 20],
    ["21", 20],
    ["0", 1],
    ["-3", 1],
    ["abc", 1],
    ["", 1],
  ])("the record count %j is %i", (text, n) => expect(recordCount(text)).toBe(n));

  it.each([
    ["GET", "", ["GET /", "GET /:id"]],
    ["DELETE", "", ["DELETE /:id"]],
    ["GET", "api/users", ["GET /api/users", "GET /api/users/:id"]],
    ["UPDATE", "api/users/", ["UPDATE /api/users/:id"]],
  ])(
    "describes %s on the path %j as routes with one slash at each join",
    (method, path, routes) => {
      setup(api({ methods: [method], path }), method);
      for (const route of routes) expect(screen.getByText(route)).toBeInTheDocument();
      expect(document.body.textContent).not.toMatch(/[^:]\/\//);
    },
  );

  it("copies the method's cURL command", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    // A user-event session elsewhere in the file leaves its own clipboard in place.
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    setup(api({ methods: ["POST"], responseBody: "it's" }), "POST");
    fireEvent.click(screen.getByRole("button", { name: "Copiar cURL" }));
    expect(writeText).toHaveBeenCalledWith(
      "curl -X 'POST' 'http://localhost:31000/users' \\\n  -d 'it'\\''s'",
    );
  });
});

describe("MockSidebar", () => {
  const list = [
    api({ id: "1", name: "Zeta", methods: ["GET"] }),
    api({ id: "2", name: "Alfa", methods: ["POST"], collection: "Tienda" }),
    api({ id: "3", name: "Beta", methods: ["GET", "DELETE"], pinned: true }),
    api({ id: "4", name: "Gama", methods: ["GET"], collection: "ventas", pinned: true }),
    api({ id: "5", name: "Delta", methods: ["GET"], collection: "Tienda" }),
  ];
  function show(filter = "Todas", search = "", apis = list) {
    const onSetFilter = vi.fn();
    render(
      <MockSidebar
        mockApis={apis}
        filter={filter}
        search={search}
        activeTabApiId="5"
        onSetFilter={onSetFilter}
        onSetSearch={() => {}}
        onSelectApi={() => {}}
        onTogglePin={() => {}}
        onNewApi={() => {}}
        onClose={() => {}}
      />,
    );
    return onSetFilter;
  }
  const rows = () =>
    [
      ...screen
        .getByLabelText("Lista de APIs")
        .querySelectorAll("[aria-current], button.min-w-0, div.truncate"),
    ].map((e) =>
      e.tagName === "DIV" ? "# " + e.textContent : e.querySelector("span")!.textContent,
    );

  it("lists pinned first, named groups by name and the rest last", () => {
    const onSetFilter = show();
    expect(rows()).toEqual(["# Tienda", "Alfa", "Delta", "# ventas", "Gama", "Beta", "Zeta"]);
    fireEvent.click(screen.getByRole("button", { name: "DELETE" }));
    expect(onSetFilter).toHaveBeenCalledWith("DELETE");
  });

  it.each([
    ["GET", "", ["# Tienda", "Delta", "# ventas", "Gama", "Beta", "Zeta"]],
    ["Todas", "ET", ["Beta", "Zeta"]],
    ["PATCH", "", []],
  ])("filters by %s and searches %j", (filter, search, expected) => {
    show(filter, search);
    expect(rows()).toEqual(expected);
    if (expected.length === 0) expect(screen.getByText("Sin resultados")).toBeInTheDocument();
  });

  it("says so when there is no API at all", () => {
    show("Todas", "", []);
    expect(screen.getByText("No hay APIs de prueba")).toBeInTheDocument();
    expect(screen.getByText("Crea una desde el botón de abajo")).toBeInTheDocument();
  });
});
