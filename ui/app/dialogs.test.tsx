// Every dialog the page draws takes the keyboard the same way: the focus goes
// in as it opens and back as it closes, Tab stays inside, Escape cancels,
// Enter takes the default action, and no key reaches what lies behind.
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState, type ReactElement } from "react";
import { ConnectDialog, type ConnectDialogControl } from "../account/github/ConnectDialog";
import { SignInGate } from "../account/SignInGate";
import { useUserStore } from "../account/userStore";
import { CreateMockDialog } from "../mock/screen/CreateMockDialog";
import { ConfirmDialog, ImportDialog, RequestDialog } from "../mock/screen/Dialogs";
import { useScreenStore } from "../shell/screenStore";
import { DeleteGroupDialog } from "../workspace/frame/DeleteGroupDialog";
import { GroupHistoryDialog } from "../workspace/frame/GroupHistoryDialog";
import { ProfileDialog } from "../workspace/frame/ProfileDialog";
import { ShortcutsDialog } from "../workspace/frame/ShortcutsDialog";
import { ResponseViewer } from "../workspace/response/ResponseViewer";
import { useExecutionStore } from "../workspace/run/executionStore";
import { requestNode, response, urlNode } from "../workspace/testing/factories";

vi.mock("../account/backend", () => ({ backend: {} }));

type Ends = { close(): void; act(): void };
type User = ReturnType<typeof userEvent.setup>;

type Case = {
  /** The dialog's accessible name. */
  label: string;
  /** The dialog as drawn while open; `close` and `act` stand for its cancel and its default action. */
  ui(ends: Ends): ReactElement;
  /** The dialog's component keeps its own open state and is drawn all along. */
  own?: boolean;
  /** What opens it (the test's "Abrir" unless it has its own), by a click or from the keyboard. */
  opener?(): HTMLElement;
  openWith?: "click" | "enter";
  /** What the focus should land on as it opens. */
  first(dialog: HTMLElement): HTMLElement;
  /** Filled in before Enter, where the default action checks a form. */
  fill?(user: User, dialog: HTMLElement): Promise<void>;
  /** What Enter does from there: the default action, closing, or nothing (a text area takes it). */
  enter: "act" | "close" | "stay";
  /** Whether the default action ran, for a dialog whose action is not `act`. */
  acted?(): boolean;
};

const button = (name: string | RegExp) => (d: HTMLElement) =>
  within(d).getByRole("button", { name });

const repos = ["ana/tienda", "ana/blog"].map((fullName) => ({
  name: fullName.split("/")[1],
  fullName,
  url: "https://github.com/" + fullName,
  description: "",
  private: false,
}));

function connectControl({ close, act }: Ends): ConnectDialogControl {
  return {
    state: {
      open: true,
      tokenStored: true,
      linking: false,
      loading: false,
      accountRepos: repos,
      chosen: new Set(["ana/tienda"]),
      error: "",
      rateLimited: false,
    },
    open: async () => {},
    close,
    link: async () => {},
    toggle: () => {},
    setAll: () => {},
    importChosen: async () => act(),
  };
}

const answer = response({ body: "{}" });

const cases: Case[] = [
  {
    label: "Eliminar API",
    ui: ({ close, act }) => (
      <ConfirmDialog
        title="Eliminar API"
        question="¿Eliminar esta API definitivamente?"
        confirm="Eliminar"
        danger
        onConfirm={act}
        onClose={close}
      />
    ),
    first: button("Eliminar"),
    enter: "act",
  },
  {
    label: "Nueva API de prueba",
    ui: ({ close, act }) => (
      <CreateMockDialog
        onClose={close}
        onCreate={() => {
          act();
          return true;
        }}
      />
    ),
    first: (d) => within(d).getByPlaceholderText("Ej: Users API"),
    // Enter creates only what the form's checks let through.
    fill: async (user, d) => {
      await user.type(within(d).getByPlaceholderText("34512"), "34512");
      await user.type(within(d).getByPlaceholderText("api/users"), "api/users");
      await user.type(within(d).getByPlaceholderText("Ej: Users API"), "Users");
    },
    enter: "act",
  },
  {
    label: "Importar OpenAPI",
    ui: ({ close, act }) => (
      <ImportDialog
        kind="openapi"
        text='{"openapi":"3.0.0"}'
        busy={false}
        onText={() => {}}
        onImport={act}
        onClose={close}
      />
    ),
    first: (d) => within(d).getByRole("textbox", { name: "Importar OpenAPI" }),
    enter: "stay",
  },
  {
    label: "Última petición",
    ui: ({ close }) => (
      <RequestDialog
        request={{ method: "POST", path: "api", body: "{}", source: "inspect" }}
        onClose={close}
      />
    ),
    first: button("Cerrar"),
    enter: "close",
  },
  {
    label: "Eliminar grupo",
    ui: ({ close, act }) => (
      <DeleteGroupDialog
        node={urlNode("u1", { title: "Tienda" })}
        methods={[requestNode("m1")]}
        onDeleteGroup={act}
        onDeleteNode={() => {}}
        onCancel={close}
      />
    ),
    first: button("Eliminar todo el grupo"),
    enter: "act",
  },
  {
    label: "Perfil",
    ui: ({ close }) => (
      <ProfileDialog user={{ name: "Ana", email: "ana@example.com" }} onClose={close} />
    ),
    first: button("Cerrar"),
    enter: "close",
  },
  {
    label: "Atajos de teclado",
    ui: ({ close }) => <ShortcutsDialog onClose={close} />,
    first: button("Cerrar"),
    enter: "close",
  },
  {
    label: "Historial de grupos",
    ui: ({ close }) => <GroupHistoryDialog onClose={close} onRetomar={() => {}} />,
    first: button("Cerrar"),
    enter: "close",
  },
  {
    label: "Conectar a GitHub",
    ui: (ends) => <ConnectDialog control={connectControl(ends)} />,
    first: button("Importar 1 repositorio"),
    enter: "act",
  },
  {
    label: "Historial de respuestas",
    ui: () => (
      <ResponseViewer
        node={requestNode("m1", { method: "GET", response: answer })}
        setNodeData={() => {}}
      />
    ),
    own: true,
    opener: () => screen.getByRole("button", { name: "Historial" }),
    first: button("Cerrar"),
    enter: "close",
  },
  {
    label: "Función bloqueada",
    ui: () => (
      <SignInGate label="Inicia sesión para ver el historial">
        <button type="button">Historial</button>
      </SignInGate>
    ),
    own: true,
    opener: () => screen.getByTestId("sign-in-gate"),
    openWith: "enter",
    first: button("Iniciar sesión"),
    enter: "act",
    acted: () => useScreenStore.getState().screen === "auth",
  },
];

/** An opener and the dialog, drawn while open. */
function Host({ c, acted }: { c: Case; acted(): void }) {
  const [open, setOpen] = useState(false);
  const ends = {
    close: () => setOpen(false),
    act: () => {
      acted();
      setOpen(false);
    },
  };
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Abrir
      </button>
      {(c.own || open) && c.ui(ends)}
    </>
  );
}

beforeEach(() => {
  localStorage.clear();
  useUserStore.setState({ user: null });
  useScreenStore.setState({ screen: "main" });
  useExecutionStore.setState({ responseHistory: { m1: [answer, answer] } });
});

describe.each(cases)("the dialog $label", (c) => {
  /** Renders and opens it; whatever listens behind it is `behind`. */
  async function open() {
    const user = userEvent.setup();
    const acted = vi.fn();
    const behind = vi.fn();
    // A key let go after the dialog closed lands on the page, as it should;
    // a key pressed while it is open never does.
    window.addEventListener("keydown", behind);
    document.addEventListener("keydown", behind);
    onTestFinished(() => {
      window.removeEventListener("keydown", behind);
      document.removeEventListener("keydown", behind);
    });
    render(<Host c={c} acted={acted} />);
    const opener = c.opener ? c.opener() : screen.getByRole("button", { name: "Abrir" });
    if (c.openWith === "enter") {
      opener.focus();
      await user.keyboard("{Enter}");
      behind.mockClear();
    } else {
      await user.click(opener);
    }
    const dialog = screen.getByRole("dialog", { name: c.label });
    return { user, acted, behind, opener, dialog };
  }

  it("takes the focus, keeps Tab inside and every key from what lies behind", async () => {
    const { user, behind, dialog } = await open();
    const first = c.first(dialog);
    expect(first).toHaveFocus();
    // Round the dialog: Tab never leaves it and comes back to where it began.
    const visited: Element[] = [];
    do {
      await user.tab();
      expect(dialog).toContainElement(document.activeElement as HTMLElement);
      visited.push(document.activeElement!);
    } while (document.activeElement !== first && visited.length < 60);
    expect(document.activeElement).toBe(first);
    await user.tab({ shift: true });
    expect(document.activeElement).toBe(visited.at(-2) ?? first);
    await user.keyboard("a{Delete}");
    expect(behind).not.toHaveBeenCalled();
  });

  it("cancels on Escape and gives the focus back", async () => {
    const { user, acted, behind, opener } = await open();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(acted).not.toHaveBeenCalled();
    expect(behind).not.toHaveBeenCalled();
    expect(opener).toHaveFocus();
  });

  it(`answers Enter: ${c.enter}`, async () => {
    const { user, acted, behind, dialog } = await open();
    await c.fill?.(user, dialog);
    if (!c.fill) c.first(dialog).focus();
    await user.keyboard("{Enter}");
    const ran = c.acted ? c.acted() : acted.mock.calls.length > 0;
    expect(ran).toBe(c.enter === "act");
    if (c.enter === "stay") expect(dialog).toBeInTheDocument();
    else expect(screen.queryByRole("dialog")).toBeNull();
    expect(behind).not.toHaveBeenCalled();
  });
});
