import { StrictMode } from "react";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { AccountUser } from "../account/userStore";
import { useUserStore } from "../account/userStore";
import { AppRoot } from "./AppRoot";
import { useScreenStore } from "../shell/screenStore";
import { useEnvironmentStore } from "../workspace/environments/environmentStore";
import { RECOVERY_KEY, RESTORING_KEY } from "../workspace/frame/recovery";

const start = vi.hoisted(() => ({
  startAccount: vi.fn(),
  followAccountSession: vi.fn(),
  useAccountStatus: () => false,
}));
const guard = vi.hoisted(() => ({ installCloseGuard: vi.fn() }));
vi.mock("../account/accountStart", () => start);
vi.mock("../mock/closeGuard", () => guard);
// The real screens are built elsewhere; the root only has to pick the right one.
vi.mock("../workspace/MainWorkspace", () => ({ MainWorkspace: () => <p>pantalla principal</p> }));
vi.mock("../workspace/settings/SettingsScreen", () => ({
  SettingsScreen: () => <p>pantalla de ajustes</p>,
}));

const account = { $id: "u1", name: "Ana", email: "ana@example.com" } as AccountUser;

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function renderRoot() {
  return render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}

describe("AppRoot", () => {
  beforeEach(() => {
    sessionStorage.clear();
    useScreenStore.setState({ screen: "onboarding" });
    useUserStore.setState({ user: null });
    start.startAccount.mockReset().mockResolvedValue({ user: null, ended: false });
    guard.installCloseGuard.mockReset().mockResolvedValue(undefined);
  });

  it("renders nothing while the session check runs, then the introduction without a session", async () => {
    const check = deferred<{ user: AccountUser | null; ended: boolean }>();
    start.startAccount.mockReturnValue(check.promise);
    const { container } = renderRoot();

    expect(container).toBeEmptyDOMElement();
    // The close guard is registered side by side, not after the check.
    expect(guard.installCloseGuard).toHaveBeenCalledTimes(1);

    await act(async () => check.resolve({ user: null, ended: false }));
    expect(screen.getByText("01")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Visual API Builder" })).toBeInTheDocument();
    expect(useUserStore.getState().user).toBeNull();
    expect(start.startAccount).toHaveBeenCalledTimes(1);
  });

  it("opens the main screen at once with a session left from an earlier run", async () => {
    start.startAccount.mockResolvedValue({ user: account, ended: false });
    renderRoot();

    expect(await screen.findByText("pantalla principal")).toBeInTheDocument();
    expect(screen.queryByText("Visual API Builder")).not.toBeInTheDocument();
    expect(useUserStore.getState().user).toBe(account);
  });

  it("opens the sign-in screen when the session of the last run had ended", async () => {
    start.startAccount.mockResolvedValue({ user: null, ended: true });
    renderRoot();
    await vi.waitFor(() => expect(useScreenStore.getState().screen).toBe("auth"));
    expect(screen.queryByText("Visual API Builder")).not.toBeInTheDocument();
  });

  it("shows the screen even while the close guard is still registering", async () => {
    guard.installCloseGuard.mockReturnValue(new Promise(() => {}));
    renderRoot();
    expect(await screen.findByText("Visual API Builder")).toBeInTheDocument();
  });

  it("logs a failed close-guard registration and carries on", async () => {
    const consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
    const failure = new Error("listen refused");
    guard.installCloseGuard.mockRejectedValue(failure);
    renderRoot();

    expect(await screen.findByText("Visual API Builder")).toBeInTheDocument();
    expect(consoleError).toHaveBeenCalledWith("[varqo] close handler:", failure);
    consoleError.mockRestore();
  });

  it("switches screens through the store, mounting a fresh fading wrapper each time", async () => {
    const { container } = renderRoot();
    await screen.findByText("Visual API Builder");
    const first = container.firstElementChild;
    expect(first).toHaveClass("screen-enter");

    // Saltar leads to the sign-in screen, whose guest entry leads to the main screen.
    await userEvent.click(screen.getByRole("button", { name: "Saltar" }));
    expect(useScreenStore.getState().screen).toBe("auth");
    const second = container.firstElementChild;
    expect(second).toHaveClass("screen-enter");
    expect(second).not.toBe(first);

    await userEvent.click(screen.getByRole("button", { name: "Entrar como invitado" }));
    expect(screen.getByText("pantalla principal")).toBeInTheDocument();
    expect(useUserStore.getState().user).toBeNull();

    act(() => useScreenStore.getState().goToSettings());
    expect(screen.getByText("pantalla de ajustes")).toBeInTheDocument();
    act(() => useScreenStore.getState().goBack());
    expect(screen.getByText("pantalla principal")).toBeInTheDocument();
    expect(container.firstElementChild).toHaveClass("screen-enter");
  });
  describe("after a crash", () => {
    const record = (owner: string | null, screen = "main") =>
      sessionStorage.setItem(
        RECOVERY_KEY,
        JSON.stringify({
          owner,
          screen,
          nodes: [],
          edges: [],
          panels: {},
          environments: { profiles: [{ name: "qa", vars: [] }], activeProfile: "qa" },
        }),
      );

    it.each([
      ["the workspace", "main", "pantalla principal"],
      ["the settings", "settings", "pantalla de ajustes"],
    ])("comes back to %s the record names, with its environments", async (_, where, shown) => {
      record(null, where);
      renderRoot();
      expect(await screen.findByText(shown)).toBeInTheDocument();
      expect(useEnvironmentStore.getState().activeProfile).toBe("qa");
    });

    it.each([
      ["a restore that did not last", null, true],
      ["another owner's record", "u9", false],
    ])("starts afresh with %s", async (_, owner, restoredBefore) => {
      record(owner);
      if (restoredBefore) sessionStorage.setItem(RESTORING_KEY, "1");
      renderRoot();
      expect(await screen.findByText("01")).toBeInTheDocument();
      expect(sessionStorage.getItem(RECOVERY_KEY)).toBeNull();
    });
  });
});
