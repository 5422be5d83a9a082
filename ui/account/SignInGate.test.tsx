import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useScreenStore } from "../shell/screenStore";
import { SignInGate } from "./SignInGate";
import { useUserStore, type AccountUser } from "./userStore";

// An installation with an account backend: without one, nobody meets the gate.
const installation = vi.hoisted(() => ({ backend: {} as object | null }));
vi.mock("./backend", () => installation);

const user = { $id: "u1", name: "Ana", email: "ana@example.com" } as AccountUser;
const label = "Inicia sesión para ver el historial";

function renderGate() {
  const used = vi.fn();
  const around = vi.fn();
  render(
    <div onClick={around}>
      <SignInGate label={label}>
        <button type="button" onClick={used}>
          Historial
        </button>
      </SignInGate>
    </div>,
  );
  return { used, around };
}

beforeEach(() => {
  useUserStore.setState({ user: null });
  useScreenStore.setState({ screen: "main" });
});

describe("SignInGate", () => {
  it("keeps a guest's click, by pointer or keyboard, from the control and opens the dialog", async () => {
    const { used } = renderGate();
    fireEvent.click(screen.getByText("Historial"));
    expect(used).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog", { name: "Función bloqueada" })).toHaveTextContent(label);

    await userEvent.click(screen.getByRole("button", { name: "Ahora no" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();

    screen.getByTestId("sign-in-gate").focus();
    await userEvent.keyboard("{Enter}");
    expect(used).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(screen.getByText("Historial").closest("[inert]")).not.toBeNull();
  });

  it("closes on the backdrop but not on the card, and leads to the sign-in screen", async () => {
    const { around } = renderGate();
    await userEvent.click(screen.getByText("Historial"));
    around.mockClear();
    await userEvent.click(screen.getByRole("dialog"));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    await userEvent.click(screen.getByTestId("sign-in-gate-backdrop"));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(around).not.toHaveBeenCalled();

    await userEvent.click(screen.getByText("Historial"));
    await userEvent.click(screen.getByRole("button", { name: "Iniciar sesión" }));
    expect(useScreenStore.getState()).toMatchObject({ screen: "auth", keepWorkspace: true });
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("works from the keyboard: Escape closes the dialog, Enter or Space on its focused button signs in", async () => {
    renderGate();
    screen.getByTestId("sign-in-gate").focus();
    await userEvent.keyboard("{Enter}");
    expect(screen.getByRole("button", { name: "Iniciar sesión" })).toHaveFocus();
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();

    screen.getByTestId("sign-in-gate").focus();
    await userEvent.keyboard("{Enter}");
    await userEvent.keyboard(" ");
    expect(useScreenStore.getState().screen).toBe("auth");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("lets a signed-in user's click through, and unlocks as soon as the user signs in", async () => {
    const { used } = renderGate();
    act(() => useUserStore.setState({ user }));
    await userEvent.click(screen.getByText("Historial"));
    expect(used).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(screen.queryByTestId("sign-in-gate")).not.toBeInTheDocument();
  });

  it("lets every guest through where the installation has no account backend", async () => {
    installation.backend = null;
    const { used } = renderGate();
    await userEvent.click(screen.getByRole("button", { name: "Historial" }));
    expect(used).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    installation.backend = {};
  });
});
