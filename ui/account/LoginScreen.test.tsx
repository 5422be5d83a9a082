// The sign-in screen against the fake backend, with the native sign-in
// commands answered by a fake bridge.
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { followAccountSession, useAccountStatus } from "./accountStart";
import { SIGN_IN_INVOKE_LIMIT_MS } from "./bridge";
import { LoginScreen, openProviderSession } from "./LoginScreen";
import { ALREADY_REGISTERED_TEXT, getCurrentUser, signInWithEmail, signOut } from "./session";
import { deferred, installNativeBridge, walkLoginWindow } from "./testing";
import { useUserStore } from "./userStore";

const fake = await vi.hoisted(async () => {
  const { startAccountBackend } = await import("./testing");
  return startAccountBackend({ latencyMs: 20 });
});
afterAll(() => fake.close());

const ana = fake.addUser({ email: "ana@example.com", password: "clave-segura", name: "Ana" });
followAccountSession();

function renderScreen() {
  const onSuccess = vi.fn();
  render(<LoginScreen onSuccess={onSuccess} />);
  return onSuccess;
}

const field = (label: string) => screen.getByLabelText(label);
const submitButton = () =>
  screen.getByRole("button", { name: /^(Iniciar Sesión|Crear Cuenta|Cargando...)$/ });
const tab = (name: string) => screen.getByRole("tab", { name });

async function fillIn(email: string, password: string) {
  await userEvent.type(field("Correo electrónico"), email);
  await userEvent.type(field("Contraseña"), password);
}

beforeEach(async () => {
  if (await getCurrentUser()) await signOut();
  useUserStore.setState({ user: null });
  localStorage.clear();
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__VARQO_IPC__;
  vi.restoreAllMocks();
});

describe("with e-mail", () => {
  it("signs in, stores the account and moves on", async () => {
    const onSuccess = renderScreen();
    expect(screen.getByRole("heading", { name: "Bienvenido de vuelta" })).toBeInTheDocument();
    await fillIn("ana@example.com", "clave-segura");
    await userEvent.click(submitButton());
    expect(submitButton()).toHaveTextContent("Cargando...");
    expect(screen.getByRole("button", { name: /Google/ })).toBeDisabled();
    expect(tab("Crear Cuenta")).toBeEnabled();
    await waitFor(() => expect(onSuccess).toHaveBeenCalledTimes(1));
    expect(useUserStore.getState().user).toMatchObject({ $id: ana.$id, name: "Ana" });
  });

  it("shows the backend's refusal and keeps what was typed", async () => {
    const onSuccess = renderScreen();
    await fillIn("ana@example.com", "otra-clave");
    await userEvent.click(submitButton());
    expect(await screen.findByRole("alert")).toHaveTextContent("Correo o contraseña incorrectos.");
    expect(field("Correo electrónico")).toHaveValue("ana@example.com");
    expect(field("Contraseña")).toHaveValue("otra-clave");
    expect(submitButton()).toHaveTextContent("Iniciar Sesión");
    expect(onSuccess).not.toHaveBeenCalled();

    // Another tab clears the message and keeps the fields.
    await userEvent.click(tab("Crear Cuenta"));
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(field("Correo electrónico")).toHaveValue("ana@example.com");
  });

  it("signs up with a name, and says when the address is taken", async () => {
    const onSuccess = renderScreen();
    await userEvent.click(tab("Crear Cuenta"));
    expect(screen.getByRole("heading", { name: "Creá tu cuenta" })).toBeInTheDocument();
    await userEvent.type(field("Nombre"), "Beto");
    await fillIn("ana@example.com", "clave-segura");
    await userEvent.click(submitButton());
    expect(await screen.findByRole("alert")).toHaveTextContent(ALREADY_REGISTERED_TEXT);

    await userEvent.clear(field("Correo electrónico"));
    await userEvent.type(field("Correo electrónico"), "beto@example.com");
    await userEvent.click(submitButton());
    await waitFor(() => expect(onSuccess).toHaveBeenCalled());
    expect(useUserStore.getState().user).toMatchObject({ name: "Beto" });
  });

  it("switches the password between hidden and plain text", async () => {
    renderScreen();
    expect(field("Contraseña")).toHaveAttribute("type", "password");
    await userEvent.click(screen.getByRole("button", { name: "Mostrar contraseña" }));
    expect(field("Contraseña")).toHaveAttribute("type", "text");
  });
});

/** The login window walks the backend's OAuth sign-in on the fake. */
const loginWindow = () =>
  installNativeBridge({ start_oauth_webview: (args) => walkLoginWindow(args.url as string) });

describe("with a provider", () => {
  it("GitHub: the backend proves the person on its token road, and no password is made", async () => {
    fake.setProviderIdentity("github", {
      email: "Caro@Example.com",
      name: "Caro",
      accessToken: "gho_token",
    });
    const { credentials, calls } = loginWindow();
    credentials.set("varqo-github-token", "gho_linked_before");
    const onSuccess = renderScreen();
    await userEvent.click(screen.getByRole("button", { name: /GitHub/ }));
    await waitFor(() => expect(onSuccess).toHaveBeenCalledTimes(1));

    expect(calls.map((c) => c.name)).not.toContain("login_with_github");
    const url = new URL(calls[0].args.url as string);
    expect(url.origin + url.pathname).toBe(`${fake.endpoint}/account/tokens/oauth2/github`);
    expect(url.searchParams.get("project")).toBe(fake.project);
    const state = new URL(url.searchParams.get("success")!).searchParams.get("state");
    expect(state).toMatch(/^[A-Za-z0-9]{16}$/);
    expect(url.searchParams.get("failure")).toBe(
      `http://localhost/varqo-sign-in/failure?state=${state}`,
    );
    // A token-made session carries no provider token: the linked one stays.
    expect(credentials.get("varqo-github-token")).toBe("gho_linked_before");
    expect(JSON.stringify({ ...localStorage })).not.toContain("gho_token");
    expect(useUserStore.getState().user).toMatchObject({ email: "caro@example.com", name: "Caro" });

    // Nothing in the settings makes a password, and no password opens the account.
    expect(Object.keys(window.__VARQO_SETTINGS__ ?? {}).join()).not.toMatch(/password/i);
    await signOut();
    for (const password of ["Vq-Pre_fix1caroexampl#9", "caro@example.com", "clave-segura"])
      await expect(signInWithEmail("caro@example.com", password)).rejects.toMatchObject({
        type: "user_invalid_credentials",
      });
  });

  it("a login window closed by the person ends the sign-in quietly", async () => {
    installNativeBridge({
      start_oauth_webview: () =>
        Promise.reject({ kind: "not_found", message: "Inicio de sesión cancelado" }),
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    renderScreen();
    await userEvent.click(screen.getByRole("button", { name: /GitHub/ }));
    await waitFor(() => expect(screen.getByRole("button", { name: /GitHub/ })).toBeEnabled());
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("Google: shows the native failure's message, after a wait longer than the native one", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const answer = deferred<never>();
    const { calls } = installNativeBridge({ start_oauth_webview: () => answer.promise });
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    renderScreen();
    act(() => screen.getByRole("button", { name: /Google/ }).click());

    // 180 s of waiting plus three requests of 30 s: still waiting, no page time-out.
    await act(() => vi.advanceTimersByTimeAsync(270_000));
    expect(SIGN_IN_INVOKE_LIMIT_MS).toBeGreaterThan(270_000);
    expect(calls[0].args.url).toContain("/account/tokens/oauth2/google?");
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent("Google en la otra ventana");
    expect(screen.getByRole("button", { name: /Google/ })).toBeDisabled();

    const failure = {
      kind: "not_found",
      message: "Tiempo de espera agotado para el inicio de sesión",
    };
    await act(async () => answer.reject(failure));
    vi.useRealTimers();
    expect(await screen.findByRole("alert")).toHaveTextContent(failure.message);
    expect(errors).toHaveBeenCalledWith("[varqo] OAuth error:", failure);
    expect(screen.getByRole("button", { name: /Google/ })).toBeEnabled();
    expect(screen.queryByRole("status")).not.toBeInTheDocument();
  });

  it("another provider goes through the same login window and session pair", async () => {
    const secret = fake.issueToken(ana.$id);
    const { calls } = installNativeBridge({
      start_oauth_webview: () => ({ userId: ana.$id, secret }),
    });
    const session = await openProviderSession("apple", () => true);
    expect(session?.userId).toBe(ana.$id);
    expect(calls[0].args.url).toContain("/account/tokens/oauth2/apple?");
  });
});

describe("a provider sign-in that never completes", () => {
  it("leaves the e-mail form usable, and the window's late answer signs nobody in", async () => {
    const window_ = deferred<{ userId: string; secret: string }>();
    installNativeBridge({ start_oauth_webview: () => window_.promise });
    const onSuccess = renderScreen();
    await userEvent.click(screen.getByRole("button", { name: /GitHub/ }));
    expect(submitButton()).toBeEnabled();

    await fillIn("ana@example.com", "clave-segura");
    await userEvent.click(submitButton());
    await waitFor(() => expect(onSuccess).toHaveBeenCalledTimes(1));
    expect(useUserStore.getState().user).toMatchObject({ $id: ana.$id });

    await act(async () => window_.resolve({ userId: ana.$id, secret: fake.issueToken(ana.$id) }));
    await new Promise((r) => setTimeout(r, 100));
    expect(onSuccess).toHaveBeenCalledTimes(1);
    expect(fake.sessionCount(ana.$id)).toBe(1);
  });

  it('ends with "Cancelar", which closes the login window, and the screen is as before', async () => {
    fake.setProviderIdentity("google", null);
    const { calls } = installNativeBridge({
      start_oauth_webview: (args) => walkLoginWindow(args.url as string),
      cancel_oauth_webview: () => null,
    });
    const onSuccess = renderScreen();
    await userEvent.click(screen.getByRole("button", { name: /Google/ }));
    await userEvent.click(await screen.findByRole("button", { name: "Cancelar" }));
    expect(calls.map((c) => c.name)).toEqual(["start_oauth_webview", "cancel_oauth_webview"]);
    expect(screen.queryByRole("status")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: /Google/ })).toBeEnabled();
    expect(screen.getByRole("button", { name: /GitHub/ })).toBeEnabled();
    expect(onSuccess).not.toHaveBeenCalled();
  });
});

describe("entering as a guest during a running sign-in", () => {
  it("goes on at once, and the sign-in that ends later signs nobody in", async () => {
    const github = deferred<{ userId: string; secret: string }>();
    const { credentials, calls } = installNativeBridge({
      start_oauth_webview: () => github.promise,
      cancel_oauth_webview: () => null,
    });
    const onSuccess = renderScreen();
    await userEvent.click(screen.getByRole("button", { name: /GitHub/ }));
    await userEvent.click(screen.getByRole("button", { name: "Entrar como invitado" }));
    expect(onSuccess).toHaveBeenCalledTimes(1);
    expect(calls.map((c) => c.name)).toContain("cancel_oauth_webview");

    const secret = fake.issueToken(ana.$id, { provider: "github", providerAccessToken: "gho_x" });
    await act(async () => github.resolve({ userId: ana.$id, secret }));
    await new Promise((r) => setTimeout(r, 200));
    expect(onSuccess).toHaveBeenCalledTimes(1);
    expect(credentials.size).toBe(0);
    expect(fake.sessionCount(ana.$id)).toBe(0);
    expect(useUserStore.getState().user).toBeNull();
  });

  it("closes the session that an e-mail sign-in in flight opens afterwards", async () => {
    const onSuccess = renderScreen();
    await fillIn("ana@example.com", "clave-segura");
    await userEvent.click(submitButton());
    await userEvent.click(screen.getByRole("button", { name: "Entrar como invitado" }));
    await waitFor(() => expect(fake.answered).toContain("POST /v1/account/sessions/email 201"));
    await waitFor(() => expect(fake.sessionCount(ana.$id)).toBe(0));
    expect(onSuccess).toHaveBeenCalledTimes(1);
    expect(useUserStore.getState().user).toBeNull();
  });
});

it("says that the last session ended, until someone signs in", async () => {
  useAccountStatus.setState({ sessionEnded: true });
  const onSuccess = renderScreen();
  expect(screen.getByRole("status")).toHaveTextContent("Tu sesión terminó.");
  await fillIn("ana@example.com", "clave-segura");
  await userEvent.click(submitButton());
  await waitFor(() => expect(onSuccess).toHaveBeenCalledTimes(1));
  expect(useAccountStatus.getState().sessionEnded).toBe(false);
});

describe("an installation without an account backend", () => {
  it("offers only the guest entry, with a word on why", async () => {
    const settings = window.__VARQO_SETTINGS__;
    window.__VARQO_SETTINGS__ = { ...settings, backendEndpoint: "" };
    vi.resetModules();
    const fresh = await import("./LoginScreen");
    const onSuccess = vi.fn();
    render(<fresh.LoginScreen onSuccess={onSuccess} />);
    expect(screen.getByText(/no tiene un servidor de cuentas/)).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /GitHub|Google|Iniciar Sesión/ })).toBeNull();
    expect(screen.queryByLabelText("Correo electrónico")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Entrar como invitado" }));
    expect(onSuccess).toHaveBeenCalledTimes(1);
    window.__VARQO_SETTINGS__ = settings;
  });
});
