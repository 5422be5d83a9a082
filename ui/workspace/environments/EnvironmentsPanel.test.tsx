import { act, fireEvent, render, screen } from "@testing-library/react";
import type { HeaderPair } from "../records";
import { EnvironmentsPanel } from "./EnvironmentsPanel";
import { PROFILES_KEY, defaultProfiles, useEnvironmentStore } from "./environmentStore";

const state = () => useEnvironmentStore.getState();
const activeVars = () => state().getActiveVars();

function show(vars: HeaderPair[] = [], profiles = defaultProfiles()) {
  localStorage.clear();
  profiles[0] = { ...profiles[0], vars };
  act(() => useEnvironmentStore.setState({ profiles, activeProfile: profiles[0].name }));
  const onClose = vi.fn();
  render(<EnvironmentsPanel onClose={onClose} />);
  return onClose;
}

const type = (placeholder: string, text: string) =>
  fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value: text } });
const enter = (placeholder: string) =>
  fireEvent.keyDown(screen.getByPlaceholderText(placeholder), { key: "Enter" });

describe("EnvironmentsPanel", () => {
  it("switches the active profile and closes", () => {
    const onClose = show();
    expect(screen.getByText("Sin variables en este entorno")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "prod" }));
    expect(state().activeProfile).toBe("prod");
    expect(screen.getByRole("button", { name: "prod" })).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(screen.getByLabelText("Cerrar"));
    expect(onClose).toHaveBeenCalled();
  });

  it("adds a variable with both texts trimmed, and ignores an empty name", () => {
    show();
    fireEvent.click(screen.getByText("+ Agregar"));
    expect(screen.getByPlaceholderText("Nombre")).toHaveFocus();
    enter("Nombre");
    expect(screen.getByPlaceholderText("Nombre")).toBeInTheDocument();
    type("Nombre", "  token ");
    type("Valor", " abc  ");
    enter("Valor");
    expect(activeVars()).toEqual([{ key: "token", value: "abc" }]);
    expect(screen.queryByPlaceholderText("Nombre")).toBeNull();
    expect(screen.getByText("Uso en nodos")).toBeInTheDocument();
    expect(screen.getByText("{{nombreVariable}}").parentElement).toHaveTextContent(
      "Usá {{nombreVariable}} en URL, headers, body o params.",
    );
  });

  it("edits a row: the value keeps its blanks, a new key adds beside the old one", () => {
    show([{ key: "host", value: "a" }]);
    fireEvent.click(screen.getByText("host"));
    type("key", " base ");
    type("value", " x ");
    fireEvent.click(screen.getByText("Ok"));
    expect(activeVars()).toEqual([
      { key: "host", value: "a" },
      { key: "base", value: " x " },
    ]);
    fireEvent.click(screen.getByLabelText("Quitar host"));
    expect(activeVars()).toEqual([{ key: "base", value: " x " }]);
  });

  it("shows the search from the sixth variable and matches values ignoring case", () => {
    const five = ["a", "b", "c", "d", "e"].map((k) => ({ key: k, value: "v" + k }));
    show(five);
    expect(screen.queryByPlaceholderText("Buscar variable...")).toBeNull();
    act(() => state().upsertVar("dev", "f", "xxabcxx"));
    type("Buscar variable...", "ABC");
    expect(screen.getByText("f")).toBeInTheDocument();
    expect(screen.queryByText("a")).toBeNull();
  });

  it("creates a profile and makes it active; a used name closes the row silently", () => {
    show();
    fireEvent.click(screen.getByText("+ Nuevo"));
    type("Nombre del entorno", " qa ");
    fireEvent.click(screen.getByText("Crear"));
    expect(state().activeProfile).toBe("qa");
    expect(screen.queryByPlaceholderText("Nombre del entorno")).toBeNull();

    fireEvent.click(screen.getByText("+ Nuevo"));
    type("Nombre del entorno", "dev");
    enter("Nombre del entorno");
    expect(state().profiles.map((p) => p.name)).toEqual(["dev", "staging", "prod", "qa"]);
    expect(state().activeProfile).toBe("qa");
    expect(screen.queryByPlaceholderText("Nombre del entorno")).toBeNull();
  });

  it("renames the active profile; Enter on an empty name keeps the row, Ok closes it", () => {
    show();
    fireEvent.click(screen.getByText("Renombrar"));
    enter("Nuevo nombre");
    expect(screen.getByPlaceholderText("Nuevo nombre")).toBeInTheDocument();
    fireEvent.click(screen.getByText("Ok"));
    expect(screen.queryByPlaceholderText("Nuevo nombre")).toBeNull();

    fireEvent.click(screen.getByText("Renombrar"));
    type("Nuevo nombre", " local ");
    enter("Nuevo nombre");
    expect(state().profiles[0].name).toBe("local");
    expect(state().activeProfile).toBe("local");
    expect(JSON.parse(localStorage.getItem(PROFILES_KEY)!)[0].name).toBe("local");
  });

  it("removes the active profile after confirmation and hides the bar for the last one", () => {
    show(
      [],
      [
        { name: "dev", vars: [] },
        { name: "prod", vars: [] },
      ],
    );
    const confirm = vi
      .spyOn(window, "confirm")
      .mockReturnValueOnce(false)
      .mockReturnValueOnce(true);
    fireEvent.click(screen.getByText("Eliminar entorno"));
    expect(state().profiles).toHaveLength(2);
    fireEvent.click(screen.getByText("Eliminar entorno"));
    expect(confirm).toHaveBeenLastCalledWith('¿Eliminar entorno "dev"?');
    expect(state().profiles.map((p) => p.name)).toEqual(["prod"]);
    expect(state().activeProfile).toBe("prod");
    expect(screen.queryByText("Eliminar entorno")).toBeNull();
    confirm.mockRestore();
  });
});
