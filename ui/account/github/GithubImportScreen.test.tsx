import { act, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { FAKE_TOKEN } from "../../../tests/fakes/github.mjs";
import type { DiscoveredEndpoint } from "../discoveredEndpoint";
import { GithubImportScreen } from "./GithubImportScreen";
import { useGithubFakes } from "./testing";
import type { GithubRepoEntry } from "./types";

const github = useGithubFakes();
// Analyses go over the loopback to the fakes; on a busy machine that can take
// longer than the library's one-second default.
configure({ asyncUtilTimeout: 5000 });
const repoUrl = (name: string) => `${github.fakes.web.url}/acme/${name}`;

const ep = (method: string, path: string, more: Partial<DiscoveredEndpoint> = {}) => ({
  method,
  path,
  summary: method + " " + path,
  ...more,
});

function storeRepos(repos: GithubRepoEntry[], selected?: string) {
  localStorage.setItem("varqo-github-repos", JSON.stringify(repos));
  if (selected) localStorage.setItem("varqo-github-selected-repo", selected);
}

const blog: GithubRepoEntry = {
  id: "repo-a",
  name: "blog",
  url: "https://github.com/acme/blog",
  endpoints: [
    ep("GET", "/posts/{id}/comments/{postId}"),
    ep("POST", "/posts", {
      params: [
        { name: "X-Key", type: "string", required: true, in: "header" },
        { name: "draft", type: "boolean", required: false, in: "query" },
      ],
      headers: [
        { name: "X-Key", value: "" },
        { name: "X-Mode", value: "fast" },
      ],
      body: '{\n  "title": "title"\n}',
      contentType: "application/json",
    }),
    ep("DELETE", "/posts/{id}"),
  ],
  scanned: true,
};
const shop: GithubRepoEntry = {
  id: "repo-b",
  name: "shop",
  url: "https://github.com/acme/shop",
  endpoints: [],
  baseUrl: "https://shop.example.com",
  cached: true,
};

function renderScreen() {
  const props = { onClose: vi.fn(), onImport: vi.fn(), onCreateMockApi: vi.fn() };
  const view = render(<GithubImportScreen {...props} />);
  return { ...props, ...view };
}

const sidebar = () => within(screen.getByRole("complementary", { name: "Repositorios" }));
const endpointRow = (path: string) =>
  screen.getAllByTestId("github-endpoint").find((row) => row.textContent?.includes(path))!;
const storedRepos = () =>
  JSON.parse(localStorage.getItem("varqo-github-repos") ?? "null") as GithubRepoEntry[];

describe("GithubImportScreen", () => {
  it("adds a repository by address and shows its endpoints, all selected", async () => {
    renderScreen();
    expect(screen.getByText("Aún no tienes repositorios conectados")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Agregar repositorio" }));

    const field = screen.getByLabelText("URL del repositorio");
    expect(field).toHaveFocus();
    expect(field).toHaveAttribute("placeholder", `${github.fakes.web.url}/usuario/repo`);
    const add = screen.getByRole("button", { name: "Agregar" });
    expect(add).toBeDisabled();
    fireEvent.change(field, { target: { value: "   " } });
    expect(add).toBeDisabled();

    fireEvent.change(field, { target: { value: ` ${repoUrl("polyglot")} ` } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(await screen.findByText("Analizando...")).toBeInTheDocument();

    await screen.findByText("22 endpoints", { selector: "header *" });
    expect(sidebar().getByText("polyglot")).toBeInTheDocument();
    expect(sidebar().getByText("Scan")).toBeInTheDocument();
    expect(sidebar().queryByText("Cache")).toBeNull();
    const rows = screen.getAllByTestId("github-endpoint");
    expect(rows).toHaveLength(22);
    expect(rows.every((r) => r.getAttribute("aria-pressed") === "true")).toBe(true);
    expect(storedRepos()).toEqual([
      expect.objectContaining({ name: "polyglot", url: repoUrl("polyglot"), scanned: true }),
    ]);
    expect(storedRepos()[0].id).toMatch(/^repo-[0-9a-z]+-[0-9a-z]{1,5}$/);
    expect(localStorage.getItem("varqo-github-selected-repo")).toBe(storedRepos()[0].id);
  });

  it("tells an address that names no repository, twice 'Error: ', and keeps it", async () => {
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    renderScreen();
    fireEvent.click(screen.getByRole("button", { name: "Agregar repositorio" }));
    const field = screen.getByLabelText("URL del repositorio");
    fireEvent.change(field, { target: { value: "https://gitlab.com/acme/x" } });
    fireEvent.click(screen.getByRole("button", { name: "Agregar" }));
    await waitFor(() =>
      expect(alert).toHaveBeenCalledWith(
        `Error: URL de GitHub inválida. Ej: ${github.fakes.web.url}/owner/repo`,
      ),
    );
    expect(field).toHaveValue("https://gitlab.com/acme/x");
    expect(screen.getByRole("button", { name: "Agregar" })).toBeEnabled();
    alert.mockRestore();
  });

  it("tells a repository GitHub does not show and its rate limit, adding nothing", async () => {
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    renderScreen();
    fireEvent.click(screen.getByRole("button", { name: "Agregar repositorio" }));
    const field = screen.getByLabelText("URL del repositorio");
    const tryAdding = async (name: string, message: RegExp) => {
      alert.mockClear();
      fireEvent.change(field, { target: { value: repoUrl(name) } });
      fireEvent.click(screen.getByRole("button", { name: "Agregar" }));
      await waitFor(() => expect(alert).toHaveBeenCalledWith(expect.stringMatching(message)));
    };
    await tryAdding(
      "missing",
      /^Error: No se encontró el repositorio acme\/missing en GitHub: no existe o es privado/,
    );
    await tryAdding("private-api", /^Error: No se encontró el repositorio acme\/private-api/);
    github.fakes.state.rateLimited = true;
    await tryAdding("polyglot", /^Error: GitHub limitó las consultas/);
    expect(field).toHaveValue(repoUrl("polyglot"));
    expect(storedRepos()).toEqual([]);
    alert.mockRestore();
  });

  it("adds another repository by address from the main view", async () => {
    storeRepos([blog]);
    renderScreen();
    fireEvent.click(sidebar().getByRole("button", { name: "Agregar repositorio por URL" }));
    fireEvent.change(screen.getByLabelText("URL del repositorio"), {
      target: { value: repoUrl("polyglot") },
    });
    fireEvent.click(screen.getByRole("button", { name: "Agregar" }));
    await screen.findByText("22 endpoints", { selector: "header *" });
    expect(storedRepos().map((r) => r.name)).toEqual([blog.name, "polyglot"]);
  });

  it("starts from the stored list; a stale selected id selects the first repository", () => {
    storeRepos([blog, shop], "repo-gone");
    renderScreen();
    expect(screen.getAllByTestId("github-endpoint")).toHaveLength(3);
    expect(
      screen
        .getAllByTestId("github-endpoint")
        .every((r) => r.getAttribute("aria-pressed") === "true"),
    ).toBe(true);
    expect(screen.getByText("3 endpoints", { selector: "header *" })).toBeInTheDocument();
    expect(localStorage.getItem("varqo-github-selected-repo")).toBe("repo-a");
    expect(screen.getByText("Seleccioná un endpoint")).toBeInTheDocument();
  });

  it("toggles an endpoint's selection and keeps it in the detail", () => {
    storeRepos([blog]);
    renderScreen();
    fireEvent.click(endpointRow("/posts/{id}/comments"));
    expect(endpointRow("/posts/{id}/comments")).toHaveAttribute("aria-pressed", "false");
    expect(screen.getByText("2 endpoints seleccionados")).toBeInTheDocument();
    expect(
      screen.getByText("Hacé clic en el endpoint en la barra lateral para seleccionarlo"),
    ).toBeInTheDocument();
    fireEvent.click(endpointRow("/posts/{id}/comments"));
    fireEvent.click(endpointRow("/posts/{id}/comments"));
    expect(screen.getByText("URL real").nextSibling).toHaveTextContent(
      "https://api.example.com/posts/{id}/comments/{postId}",
    );
    // Path names in braces are required route parameters of type string.
    const route = screen.getByText("Parámetros de ruta (2)").parentElement!;
    expect(
      within(route)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["idstringRequerido", "postIdstringRequerido"]);

    fireEvent.click(endpointRow("DELETE/posts/{id}"));
    expect(screen.getByText("1 endpoint seleccionado")).toBeInTheDocument();
  });

  it("counts only what the buttons hand over when the detail is another repository's", () => {
    const shopApi = { ...shop, endpoints: [ep("GET", "/cart")] };
    storeRepos([blog, shopApi], "repo-a");
    renderScreen();
    // Open the other repository's list without selecting it.
    fireEvent.click(within(sidebar().getByText("shop").closest("li")!).getByLabelText("Expandir"));
    fireEvent.click(endpointRow("/cart"));
    expect(screen.getByText("URL real").nextSibling).toHaveTextContent(
      "https://shop.example.com/cart",
    );
    expect(screen.getByText("3 endpoints seleccionados")).toBeInTheDocument();
    expect(
      screen.getByText("Hacé clic en el endpoint en la barra lateral para seleccionarlo"),
    ).toBeInTheDocument();
  });

  it("shows parameters, headers and body of the detail endpoint", () => {
    storeRepos([blog]);
    renderScreen();
    fireEvent.click(endpointRow("POST/posts"));
    const route = screen.getByText("Parámetros de ruta (1)").parentElement!;
    expect(route).toHaveTextContent("X-KeystringRequerido");
    const query = screen.getByText("Parámetros de consulta (1)").parentElement!;
    expect(query).toHaveTextContent("draftboolean");
    expect(query).not.toHaveTextContent("Requerido");
    const headers = screen.getByText("Headers (2)").parentElement!;
    expect(
      within(headers)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["X-Key: —", "X-Mode: fast"]);
    expect(screen.getByText("Cuerpo de la petición").parentElement).toHaveTextContent(
      '{ "title": "title" }',
    );
    expect(screen.getByText("application/json")).toBeInTheDocument();
    expect(screen.getByText("→ Nodo Method con método POST")).toBeInTheDocument();
  });

  it("filters the selected repository's endpoints and says when none are left", () => {
    storeRepos([blog, shop]);
    renderScreen();
    const filter = screen.getByPlaceholderText("Filtrar endpoints...");
    fireEvent.change(filter, { target: { value: "  DELETE " } });
    expect(screen.getAllByTestId("github-endpoint").map((r) => r.textContent)).toEqual([
      "DELETE/posts/{id}",
    ]);
    fireEvent.change(filter, { target: { value: "nothing" } });
    expect(screen.getByText("Sin resultados")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Limpiar filtro" }));
    expect(screen.getAllByTestId("github-endpoint")).toHaveLength(3);

    // Another repository: selected, expanded, with nothing found.
    fireEvent.click(sidebar().getByText("shop"));
    expect(screen.getByText("Sin endpoints detectados")).toBeInTheDocument();
    expect(sidebar().getByText("Cache")).toBeInTheDocument();
    expect(screen.getByText("0 endpoints", { selector: "header *" })).toBeInTheDocument();
  });

  it("removes repositories down to the empty view", () => {
    storeRepos([blog, shop], "repo-b");
    renderScreen();
    const remove = () => sidebar().getAllByRole("button", { name: "Quitar repositorio" });
    fireEvent.click(remove()[1]);
    expect(localStorage.getItem("varqo-github-selected-repo")).toBe("repo-a");
    expect(screen.getByText("3 endpoints", { selector: "header *" })).toBeInTheDocument();
    fireEvent.click(remove()[0]);
    expect(screen.getByText("Aún no tienes repositorios conectados")).toBeInTheDocument();
    expect(storedRepos()).toEqual([]);
    expect(localStorage.getItem("varqo-github-selected-repo")).toBeNull();
  });

  it("hands the selected endpoints over, in the repository's order", () => {
    storeRepos([blog]);
    const { onImport, onCreateMockApi } = renderScreen();
    fireEvent.click(endpointRow("POST/posts"));
    fireEvent.click(screen.getByRole("button", { name: "Llevar a diagrama" }));
    expect(onImport).toHaveBeenCalledWith([blog.endpoints[0], blog.endpoints[2]]);
    fireEvent.click(screen.getByRole("button", { name: "Crear Mock API" }));
    expect(onCreateMockApi).toHaveBeenCalledWith([blog.endpoints[0], blog.endpoints[2]]);

    for (const path of ["comments", "DELETE/posts"]) fireEvent.click(endpointRow(path));
    expect(screen.getByRole("button", { name: "Llevar a diagrama" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Crear Mock API" })).toBeDisabled();
  });

  it("keeps a repository's endpoints when its re-scan meets the rate limit, and says so", async () => {
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    storeRepos([{ ...blog, url: repoUrl("polyglot") }]);
    renderScreen();
    github.fakes.state.rateLimited = true;
    fireEvent.click(sidebar().getByRole("button", { name: "Re-escanear repositorio" }));
    await waitFor(() =>
      expect(sidebar().getByRole("button", { name: "Re-escanear repositorio" })).toBeEnabled(),
    );
    expect(alert).toHaveBeenCalledWith(
      expect.stringMatching(/^Error: GitHub limitó las consultas/),
    );
    alert.mockRestore();
    expect(github.fakes.api.received.length).toBeGreaterThan(0);
    expect(storedRepos()[0].endpoints).toHaveLength(3);
    expect(screen.getAllByTestId("github-endpoint")).toHaveLength(3);

    github.fakes.state.rateLimited = false;
    fireEvent.click(sidebar().getByRole("button", { name: "Re-escanear repositorio" }));
    await waitFor(() => expect(storedRepos()[0].endpoints).toHaveLength(22));
  });

  it("lets an import and a re-scan that overlap both land", async () => {
    github.credentials.set("varqo-github-token", FAKE_TOKEN);
    storeRepos([{ ...blog, url: repoUrl("polyglot") }]);
    renderScreen();
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    github.fakes.state.api = (_req, url) =>
      url.pathname.includes("/polyglot/") ? { after: held } : undefined;

    fireEvent.click(sidebar().getByRole("button", { name: "Re-escanear repositorio" }));
    expect(sidebar().getByRole("button", { name: "Re-escanear repositorio" })).toBeDisabled();
    await waitFor(() => expect(github.fakes.api.received).toHaveLength(1));

    fireEvent.click(endpointRow("/posts/{id}/comments"));
    fireEvent.click(sidebar().getByRole("button", { name: "Traer repositorios" }));
    fireEvent.click(await screen.findByRole("button", { name: "Deseleccionar todos" }));
    fireEvent.click(screen.getByRole("checkbox", { name: /acme\/legacy/ }));
    fireEvent.click(screen.getByRole("button", { name: "Importar 1 repositorio" }));
    await waitFor(() => expect(sidebar().getByText("legacy")).toBeInTheDocument());
    // The new selection does not show the detail of the one before.
    expect(screen.getByText("Seleccioná un endpoint")).toBeInTheDocument();

    release();
    await waitFor(() => expect(storedRepos()[0].endpoints).toHaveLength(22));
    const [rescan] = sidebar().getAllByRole("button", { name: "Re-escanear repositorio" });
    expect(rescan).toBeEnabled();
    expect(storedRepos().map((r) => r.name)).toEqual(["blog", "legacy"]);
  });
});

describe("connect dialog", () => {
  const loginAnswer = { email: "octo@example.com", name: "Octo", accessToken: FAKE_TOKEN };

  it("links the account, keeps the token in the credential store and imports the chosen", async () => {
    const login = vi.fn(async () => loginAnswer);
    github.commands.login_with_github = login;
    renderScreen();
    fireEvent.click(screen.getByRole("button", { name: "Conectar a GitHub" }));
    fireEvent.click(await screen.findByRole("button", { name: "Vincular GitHub" }));

    expect(await screen.findByText("6 repositorios")).toBeInTheDocument();
    expect(login).toHaveBeenCalledWith({
      clientId: "fake-client-id",
      clientSecret: "fake-client-secret",
    });
    expect(github.credentials.get("varqo-github-token")).toBe(FAKE_TOKEN);
    expect(JSON.stringify({ ...localStorage })).not.toContain(FAKE_TOKEN);
    const boxes = screen.getAllByRole("checkbox");
    expect(boxes.every((b) => (b as HTMLInputElement).checked)).toBe(true);
    expect(screen.getByText("Privado").closest("label")).toHaveTextContent("acme/private-api");

    fireEvent.click(screen.getByRole("button", { name: "Deseleccionar todos" }));
    expect(screen.getByRole("button", { name: "Importar 0 repositorios" })).toBeDisabled();
    fireEvent.click(screen.getByRole("checkbox", { name: /acme\/private-api/ }));
    fireEvent.click(screen.getByRole("checkbox", { name: /acme\/petstore/ }));
    fireEvent.click(screen.getByRole("button", { name: "Importar 2 repositorios" }));

    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    // In the account's order; the first selected with all its endpoints; both open.
    expect(storedRepos().map((r) => r.name)).toEqual(["petstore", "private-api"]);
    expect(screen.getAllByTestId("github-endpoint")).toHaveLength(3);
    expect(screen.getByText("Sin endpoints detectados")).toBeInTheDocument();
    expect(screen.getByText("3 endpoints", { selector: "header *" })).toBeInTheDocument();
    // The private repository's files were asked for without a token.
    const privateReads = github.fakes.raw.requests().filter((r) => r.url.includes("private-api"));
    expect(privateReads.length).toBeGreaterThan(5);
    expect(privateReads.every((r) => r.headers.authorization === undefined)).toBe(true);
  });

  it("does not offer the link again under the rate limit", async () => {
    github.credentials.set("varqo-github-token", FAKE_TOKEN);
    github.fakes.state.rateLimited = true;
    renderScreen();
    fireEvent.click(screen.getByRole("button", { name: "Conectar a GitHub" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(/^GitHub limitó las consultas/);
    expect(screen.queryByRole("button", { name: "Vincular GitHub" })).toBeNull();
  });

  it("offers the link again when the stored token is refused", async () => {
    github.credentials.set("varqo-github-token", "gho_revoked");
    github.commands.login_with_github = async () => loginAnswer;
    renderScreen();
    fireEvent.click(screen.getByRole("button", { name: "Conectar a GitHub" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("GitHub API error 401");
    fireEvent.click(screen.getByRole("button", { name: "Vincular GitHub" }));
    expect(await screen.findByText("6 repositorios")).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(github.credentials.get("varqo-github-token")).toBe(FAKE_TOKEN);
  });

  it.each([
    [{ kind: "not_found", message: "Inicio de sesión cancelado" }, "Inicio de sesión cancelado"],
    [
      "Command login_with_github not allowed by ACL",
      "Command login_with_github not allowed by ACL",
    ],
    [{ kind: "network" }, "Error al vincular GitHub"],
  ])("shows a failed link: %j", async (failure, text) => {
    let fail!: (reason: unknown) => void;
    github.commands.login_with_github = () => new Promise((_, reject) => (fail = reject));
    renderScreen();
    fireEvent.click(screen.getByRole("button", { name: "Conectar a GitHub" }));
    fireEvent.click(await screen.findByRole("button", { name: "Vincular GitHub" }));
    expect(await screen.findByRole("button", { name: "Vinculando..." })).toBeDisabled();
    act(() => fail(failure));
    expect(await screen.findByRole("alert")).toHaveTextContent(text);
    expect(screen.getByRole("button", { name: "Vincular GitHub" })).toBeEnabled();
    expect(github.credentials.has("varqo-github-token")).toBe(false);
  });

  it("refuses to link without the installation's GitHub client", async () => {
    const login = vi.fn(async () => loginAnswer);
    github.commands.login_with_github = login;
    window.__VARQO_SETTINGS__ = { ...github.fakes.settings, githubClientId: "" };
    try {
      // The settings are read once per page: a fresh module graph reads these.
      vi.resetModules();
      const fresh = await import("./GithubImportScreen");
      render(
        <fresh.GithubImportScreen onClose={vi.fn()} onImport={vi.fn()} onCreateMockApi={vi.fn()} />,
      );
      fireEvent.click(screen.getByRole("button", { name: "Conectar a GitHub" }));
      fireEvent.click(await screen.findByRole("button", { name: "Vincular GitHub" }));
      expect(await screen.findByRole("alert")).toHaveTextContent(
        "La vinculación con GitHub no está configurada en esta instalación.",
      );
      expect(login).not.toHaveBeenCalled();
    } finally {
      window.__VARQO_SETTINGS__ = github.fakes.settings;
    }
  });

  it("closes on its backdrop and on Cancelar", async () => {
    github.credentials.set("varqo-github-token", FAKE_TOKEN);
    renderScreen();
    fireEvent.click(screen.getByRole("button", { name: "Conectar a GitHub" }));
    fireEvent.click(await screen.findByRole("button", { name: "Cancelar" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Conectar a GitHub" }));
    await screen.findByText("6 repositorios");
    fireEvent.click(screen.getByRole("dialog").parentElement!);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
