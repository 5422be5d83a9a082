// The analysis against the loopback fakes of the code-hosting service: raw
// documents, trees and files, as the page's fetch reaches them.
import { FAKE_TOKEN, fixtureFiles } from "../../../tests/fakes/github.mjs";
import { clearAnalysisCache, readAnalysisCache, writeAnalysisCache } from "./analysisCache";
import { analyzeRepository } from "./analyzeRepository";
import { requestLimits } from "./githubApi";
import { useGithubFakes } from "./testing";

const github = useGithubFakes();
const repoUrl = (name: string) => `${github.fakes.web.url}/acme/${name}`;
const rawPaths = () => github.fakes.raw.requests().map((r) => decodeURIComponent(r.url));
const apiPaths = () => github.fakes.api.requests().map((r) => r.url);
const summaries = (endpoints: { summary: string }[]) => endpoints.map((e) => e.summary);

describe("analyzeRepository", () => {
  it("scans the route definitions of every language, likeliest files first", async () => {
    const result = await analyzeRepository(repoUrl("polyglot"));
    expect(result).toMatchObject({ title: "polyglot", scanned: true });
    expect(result.openapiUrl).toBeUndefined();
    expect(result.cached).toBeUndefined();
    expect(summaries(result.endpoints)).toEqual([
      "GET /items/{item_id}",
      "POST /items",
      "GET /health",
      "DELETE /purge_cache",
      "GET /projects/{id}",
      "POST /projects",
      "Get /orders/{id}",
      "GET /orders",
      "GET /ping",
      "GET /posts/{post}",
      "POST /posts",
      "GET /accounts/{id}",
      "POST /accounts",
      "GET /accounts/export",
      "POST /invoices",
      "DELETE /invoices/{id}",
      "GET /users/{id}",
      "POST /users",
      "DELETE /users/{userId}/sessions/{sessionId}",
      "GET /books/{id}",
      "POST /books",
      "GET /authors",
    ]);
    // The five document names on "main", then the tree, then the source files
    // in order of likelihood; nothing from dependencies or the README.
    expect(rawPaths()).toEqual([
      "/acme/polyglot/main/openapi.json",
      "/acme/polyglot/main/openapi.yml",
      "/acme/polyglot/main/openapi.yaml",
      "/acme/polyglot/main/swagger.json",
      "/acme/polyglot/main/swagger.yaml",
      "/acme/polyglot/main/app/views.py",
      "/acme/polyglot/main/config/routes.rb",
      "/acme/polyglot/main/handlers/server.go",
      "/acme/polyglot/main/routes/web.php",
      "/acme/polyglot/main/src/main/java/com/acme/AccountController.java",
      "/acme/polyglot/main/src/main/kotlin/com/acme/InvoiceController.kt",
      "/acme/polyglot/main/src/routes/users.ts",
      "/acme/polyglot/main/src/main.rs",
    ]);
    expect(apiPaths()).toEqual(["/repos/acme/polyglot/git/trees/main?recursive=1"]);
  });

  it.each([
    [
      // Routers in one file, included under their prefixes from others, the
      // application's prefix a constant of a third.
      "conduit-fastapi",
      [
        "GET /api/articles/feed",
        "POST /api/articles/{slug}/favorite",
        "DELETE /api/articles/{slug}/favorite",
        "GET /api/articles",
        "POST /api/articles",
        "GET /api/articles/{slug}",
        "PUT /api/articles/{slug}",
        "DELETE /api/articles/{slug}",
        "POST /api/users/login",
        "POST /api/users",
        "GET /api/articles/{slug}/comments",
        "POST /api/articles/{slug}/comments",
        "DELETE /api/articles/{slug}/comments/{comment_id}",
        "GET /api/profiles/{username}",
        "POST /api/profiles/{username}/follow",
        "DELETE /api/profiles/{username}/follow",
        "GET /api/tags",
        "GET /api/user",
        "PUT /api/user",
      ],
    ],
    [
      // Groups made in main and handed to the functions of two packages.
      "conduit-gin",
      [
        "GET /api/articles/feed",
        "POST /api/articles",
        "PUT /api/articles/{slug}",
        "DELETE /api/articles/{slug}",
        "POST /api/articles/{slug}/favorite",
        "DELETE /api/articles/{slug}/favorite",
        "POST /api/articles/{slug}/comments",
        "DELETE /api/articles/{slug}/comments/{id}",
        "GET /api/articles",
        "GET /api/articles/{slug}",
        "GET /api/articles/{slug}/comments",
        "GET /api/tags",
        "GET /api/ping",
        "POST /api/users",
        "POST /api/users/login",
        "GET /api/user",
        "PUT /api/user",
        "GET /api/profiles/{username}",
        "POST /api/profiles/{username}/follow",
        "DELETE /api/profiles/{username}/follow",
      ],
    ],
  ])(
    "joins the prefixes of %s's routers across its files, and reads none of its tests",
    async (name, routes) => {
      github.fakes.state.repos = {
        ...github.fakes.state.repos,
        ["acme/" + name]: { files: fixtureFiles(name) },
      };
      const result = await analyzeRepository(repoUrl(name));
      expect(summaries(result.endpoints)).toEqual(routes);
      expect(rawPaths().filter((p) => /test/.test(p))).toEqual([]);
    },
  );

  it("sends the stored token to the API only, never to the raw host", async () => {
    await analyzeRepository(repoUrl("legacy"));
    const [tree] = github.fakes.api.requests();
    expect(tree.headers.accept).toBe("application/vnd.github.v3+json");
    expect(tree.headers.authorization).toBeUndefined();

    github.credentials.set("varqo-github-token", FAKE_TOKEN);
    clearAnalysisCache(repoUrl("legacy"));
    github.fakes.reset();
    await analyzeRepository(repoUrl("legacy"));
    expect(github.fakes.api.requests().map((r) => r.headers.authorization)).toEqual([
      `Bearer ${FAKE_TOKEN}`,
      `Bearer ${FAKE_TOKEN}`,
    ]);
    expect(github.fakes.raw.requests().every((r) => !r.headers.authorization)).toBe(true);
  });

  it("falls back to the master branch", async () => {
    const result = await analyzeRepository(repoUrl("legacy"));
    expect(summaries(result.endpoints)).toEqual(["GET /legacy/status"]);
    expect(apiPaths()).toEqual([
      "/repos/acme/legacy/git/trees/main?recursive=1",
      "/repos/acme/legacy/git/trees/master?recursive=1",
    ]);
    expect(rawPaths().at(-1)).toBe("/acme/legacy/master/server/index.js");
  });

  it("takes the first document that lists endpoints and goes no further", async () => {
    const result = await analyzeRepository(repoUrl("petstore"));
    const url = `${github.fakes.raw.url}/acme/petstore/main/openapi.yaml`;
    expect(result).toMatchObject({
      title: "petstore",
      openapiUrl: url,
      baseUrl: "https://petstore.example.com/v1",
      scanned: false,
    });
    expect(summaries(result.endpoints)).toEqual(["List pets", "Add a pet", "Remove a pet"]);
    // openapi.yml answered, but its only operation is a HEAD.
    expect(rawPaths()).toEqual([
      "/acme/petstore/main/openapi.json",
      "/acme/petstore/main/openapi.yml",
      "/acme/petstore/main/openapi.yaml",
    ]);
    expect(apiPaths()).toEqual([]);
  });

  it("gives a Swagger host without schemes an https address", async () => {
    const result = await analyzeRepository(repoUrl("swagger"));
    expect(result.baseUrl).toBe("https://legacy.example.com/api");
    expect(result.endpoints).toEqual([
      {
        method: "GET",
        path: "/status",
        summary: "Status",
        baseUrl: "https://legacy.example.com/api",
      },
    ]);
  });

  it("scans a private repository empty: the raw host gets no token", async () => {
    github.credentials.set("varqo-github-token", FAKE_TOKEN);
    const result = await analyzeRepository(repoUrl("private-api"));
    expect(result).toMatchObject({ endpoints: [], scanned: true });
    expect(rawPaths()).toContain("/acme/private-api/main/src/api.ts");
    expect(readAnalysisCache(repoUrl("private-api"))).toMatchObject({ endpoints: [] });
  });

  it("refuses an address that names no repository, before any request", async () => {
    for (const address of [
      "",
      "https://github.com/acme/polyglot",
      `${github.fakes.web.url}/acme`,
    ]) {
      await expect(analyzeRepository(address)).rejects.toThrow(
        new Error(`URL de GitHub inválida. Ej: ${github.fakes.web.url}/owner/repo`),
      );
    }
    expect(github.fakes.api.received).toEqual([]);
    expect(github.fakes.raw.received).toEqual([]);
  });

  it("answers from the cache for five minutes, keyed by the address as given", async () => {
    const first = await analyzeRepository(repoUrl("polyglot"));
    const sent = github.fakes.raw.received.length;
    const again = await analyzeRepository(
      repoUrl("polyglot").toUpperCase().replace("HTTP", "http"),
    );
    expect(again).toEqual({ ...first, cached: true });
    expect(github.fakes.raw.received.length).toBe(sent);

    clearAnalysisCache(repoUrl("polyglot"));
    expect((await analyzeRepository(repoUrl("polyglot"))).cached).toBeUndefined();
    expect(github.fakes.raw.received.length).toBeGreaterThan(sent);
  });

  it("keeps an empty repository's answer, but not one that nothing answered", async () => {
    await analyzeRepository(repoUrl("empty"));
    expect(readAnalysisCache(repoUrl("empty"))).toMatchObject({ endpoints: [], scanned: true });

    // Offline or refused: the next try asks again.
    github.fakes.state.api = () => ({ status: 503, body: "unavailable" });
    github.fakes.state.raw = () => ({ status: 503, body: "unavailable" });
    const down = await analyzeRepository(repoUrl("polyglot"));
    expect(down).toMatchObject({ endpoints: [], scanned: true });
    expect(readAnalysisCache(repoUrl("polyglot"))).toBeNull();

    github.fakes.reset();
    expect((await analyzeRepository(repoUrl("polyglot"))).endpoints).toHaveLength(22);
  });

  it("fails, caching nothing, for a repository GitHub does not show and under its rate limit", async () => {
    const notFound = (name: string) =>
      "No se encontró el repositorio acme/" +
      name +
      " en GitHub: no existe o es privado. " +
      "Para analizar un repositorio privado, vinculá tu cuenta con «Conectar a GitHub».";
    await expect(analyzeRepository(repoUrl("missing"))).rejects.toThrow(notFound("missing"));
    await expect(analyzeRepository(repoUrl("private-api"))).rejects.toThrow(
      notFound("private-api"),
    );
    github.credentials.set("varqo-github-token", FAKE_TOKEN);
    await expect(analyzeRepository(repoUrl("missing"))).rejects.toThrow(
      "No se encontró el repositorio acme/missing en GitHub, o tu cuenta vinculada no tiene acceso a él.",
    );
    expect(readAnalysisCache(repoUrl("missing"))).toBeNull();

    github.fakes.state.rateLimited = true;
    await expect(analyzeRepository(repoUrl("polyglot"))).rejects.toMatchObject({
      rateLimited: true,
      message: expect.stringMatching(/^GitHub limitó las consultas/),
    });
    expect(readAnalysisCache(repoUrl("polyglot"))).toBeNull();

    // A repository that is there without either branch is an empty one.
    github.fakes.reset();
    github.fakes.state.repos = { "acme/develop": { files: { "a.ts": "" }, branch: "develop" } };
    expect(await analyzeRepository(repoUrl("develop"))).toMatchObject({
      endpoints: [],
      scanned: true,
    });
  });

  it("ends when the service never answers", async () => {
    const limit = requestLimits.timeoutMs;
    requestLimits.timeoutMs = 100;
    try {
      github.fakes.state.raw = () => "hang";
      github.fakes.state.api = () => "hang";
      const result = await analyzeRepository(repoUrl("polyglot"));
      expect(result).toMatchObject({ endpoints: [], scanned: true });
      expect(rawPaths()).toHaveLength(5);
      expect(apiPaths()).toHaveLength(2);
    } finally {
      requestLimits.timeoutMs = limit;
    }
  });

  it("fetches files whose names hold '#', '?', '%' or blanks, and skips large and binary ones", async () => {
    const big = "x".repeat(requestLimits.sourceFileBytes) + "\napp.get('/too-far')";
    github.fakes.state.repos = {
      "acme/odd": {
        files: {
          "src/routes/a#b.ts": "app.get('/hash')",
          "src/routes/what?.ts": "app.get('/question')",
          "src/routes/100%.ts": "app.get('/percent')",
          "src/routes/with blank.ts": "app.get('/blank')",
          "src/routes/big.ts": big,
          "src/routes/unsized.ts": big,
          "src/routes/binary.js": Buffer.from([0, 255, 254, 0x2e, 0x67, 0x65, 0x74, 0x28, 0, 1, 2]),
          "src/api/empty.ts": "",
        },
        treeSizes: { "src/routes/unsized.ts": null },
      },
    };
    const result = await analyzeRepository(repoUrl("odd"));
    expect(summaries(result.endpoints)).toEqual([
      "GET /hash",
      "GET /question",
      "GET /percent",
      "GET /blank",
    ]);
    const files = rawPaths().slice(5);
    expect(files).not.toContain("/acme/odd/main/src/routes/big.ts");
    // A file the tree gives no size for is read up to the limit, then dropped.
    expect(files).toContain("/acme/odd/main/src/routes/unsized.ts");
    expect(github.fakes.raw.requests()[5].url).toBe("/acme/odd/main/src/routes/a%23b.ts");
  });

  it("reads at most 80 files of a repository with 100", async () => {
    const files: Record<string, string> = {};
    for (let i = 0; i < 100; i++) {
      const dir = i < 30 ? "src/controllers" : "src/lib";
      files[`${dir}/f${String(i).padStart(3, "0")}.js`] = `app.get('/r${i}')`;
    }
    github.fakes.state.repos = { "acme/many": { files } };
    const result = await analyzeRepository(repoUrl("many"));
    expect(rawPaths().slice(5)).toHaveLength(80);
    expect(result.endpoints).toHaveLength(80);
    expect(result.endpoints.at(-1)?.path).toBe("/r79");
  });
});

describe("analysis cache", () => {
  const address = "https://github.com/acme/x";
  const result = { title: "x", endpoints: [], scanned: true };

  it("keeps an entry exactly five minutes old and drops an older one", () => {
    writeAnalysisCache(address, result, 1_000);
    expect(readAnalysisCache(address, 301_000)).toEqual({ ...result, cached: true });
    expect(readAnalysisCache(address, 301_001)).toBeNull();
    expect(localStorage.length).toBe(0);
  });

  it("stores without the cached mark and reads damaged entries as none", () => {
    writeAnalysisCache(address, { ...result, cached: true }, 5);
    const key = localStorage.key(0)!;
    expect(JSON.parse(localStorage.getItem(key)!)).toEqual({ result, timestamp: 5 });
    for (const damaged of ["{", "5", '{"result":null,"timestamp":1}', '{"result":{}}']) {
      localStorage.setItem(key, damaged);
      expect(readAnalysisCache(address, 6)).toBeNull();
    }
  });

  it("passes over a full store", () => {
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    try {
      expect(() => writeAnalysisCache(address, result)).not.toThrow();
    } finally {
      setItem.mockRestore();
    }
    expect(readAnalysisCache(address)).toBeNull();
  });
});
