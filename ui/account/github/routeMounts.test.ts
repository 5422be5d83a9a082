// @vitest-environment node
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  endpointsOfFiles,
  isTestFile,
  readRouteFile,
  routesInFile,
  scanCandidates,
} from "./routeScan";

const fixtures = fileURLToPath(new URL("./fixtures/mounts/", import.meta.url));

/** The files of a fixture folder, paths from its root, in byte order as a tree lists them. */
function filesOf(name: string) {
  const found: { path: string; text: string }[] = [];
  const walk = (dir: string, prefix: string) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      if (entry.isDirectory()) walk(join(dir, entry.name), prefix + entry.name + "/");
      else
        found.push({
          path: prefix + entry.name,
          text: readFileSync(join(dir, entry.name), "utf8"),
        });
    }
  };
  walk(join(fixtures, name), "");
  return found.sort((a, b) => (a.path < b.path ? -1 : 1));
}

/** Each file's routes, read together, as "path: METHOD /route". */
function routesOf(name: string): string[] {
  const files = filesOf(name);
  const endpoints = endpointsOfFiles(files.map((f) => readRouteFile(f.path, f.text)));
  return files.flatMap((f, i) => endpoints[i].map((e) => `${f.path}: ${e.method} ${e.path}`));
}

describe("routes under the prefixes their routers are mounted at", () => {
  it.each<[string, string[]]>([
    [
      // A blueprint's own prefix, and one that register_blueprint puts in its place.
      "flask",
      [
        "shop/admin.py: GET /backoffice/stats",
        "shop/auth/routes.py: POST /auth/login",
        "shop/auth/routes.py: GET /auth/logout",
      ],
    ],
    [
      // An f-string prefix with arithmetic cannot be read: its route is left out.
      "fastapi-one-file",
      ["main.py: GET /v1/items/{item_id}", "main.py: POST /v1/items", "main.py: GET /health"],
    ],
    ["echo", ["server.go: GET /admin/users", "server.go: POST /admin/reports"]],
    [
      // Route() closures nest; Mount() takes a function's router.
      "chi",
      [
        "main.go: Get /ping",
        "main.go: Get /articles",
        "main.go: Post /articles",
        "main.go: Get /articles/{articleID}",
        "main.go: Put /articles/{articleID}",
        "main.go: Get /admin",
        "main.go: Get /admin/accounts",
      ],
    ],
    [
      // Mounted through require, import, a template and a "+" of a constant;
      // a middleware before the router is no prefix.
      "express",
      [
        "app.js: GET /health",
        "routes/account.js: GET /account/profile",
        "routes/account.js: DELETE /account/sessions/{sessionId}",
        "routes/orders.mjs: GET /api/v1/orders/{orderId}",
        "routes/users.js: GET /api/v1/users/{id}",
        "routes/users.js: POST /api/v1/users",
      ],
    ],
    [
      // Plugins registered by name and inline, nested; fastify-plugin's
      // wrapper takes no prefix; a plugin inside a wrapper that cannot be
      // read has no known prefix.
      "fastify-one-file",
      [
        "server.js: GET /health",
        "server.js: GET /api/users",
        "server.js: POST /api/users",
        "server.js: DELETE /api/admin/users/{id}",
        "server.js: GET /metrics",
      ],
    ],
    [
      // Plugins of other files: a default export, a named one, module.exports.
      "fastify",
      [
        "src/routes/orders.ts: GET /api/v1/orders",
        "src/routes/orders.ts: PATCH /api/v1/orders/{id}",
        "src/routes/status.js: GET /status",
        "src/routes/users.ts: GET /api/v1/users",
        "src/routes/users.ts: GET /api/v1/users/{id}",
      ],
    ],
    [
      // routes/api.php is served under /api; groups nest; resources stay out.
      "laravel",
      [
        "routes/api.php: GET /api/ping",
        "routes/api.php: GET /api/v1/users",
        "routes/api.php: POST /api/v1/posts",
        "routes/api.php: GET /api/admin/stats",
        "routes/web.php: GET /about",
        "routes/web.php: GET /docs/{page}",
      ],
    ],
    [
      // The application mounts its route files itself: its prefix, not the default.
      "laravel-provider",
      ["routes/api.php: GET /api/v2/orders/{order}", "routes/web.php: GET /dashboard"],
    ],
    [
      // Namespaces nest; what resources and optional scopes hold stays out.
      "rails",
      [
        "config/routes.rb: GET /about",
        "config/routes.rb: POST /api/v1/sessions",
        "config/routes.rb: GET /api/v1/status",
      ],
    ],
    [
      "rocket",
      ["src/main.rs: GET /health", "src/users.rs: GET /api/user", "src/users.rs: GET /api/users"],
    ],
    [
      "actix",
      [
        "src/main.rs: GET /api/v2/books",
        "src/main.rs: POST /api/v2/books",
        "src/main.rs: GET /status",
        "src/main.rs: GET /api/v2/authors",
      ],
    ],
    [
      // Nested by a function's router, a variable's and one made in place,
      // with a method chain per route; prefixes that cannot be read, and a
      // router a nest() mounts that cannot be placed, give nothing.
      "axum-one-file",
      [
        "src/main.rs: GET /api/users",
        "src/main.rs: POST /api/users",
        "src/main.rs: GET /api/users/{id}",
        "src/main.rs: DELETE /api/users/{id}",
        "src/main.rs: GET /admin/stats",
        "src/main.rs: GET /health",
        "src/main.rs: POST /internal/ping",
      ],
    ],
    [
      // Another module's functions, merged and nested under a constant's prefix.
      "axum",
      [
        "src/routes.rs: GET /api/v1/orders",
        "src/routes.rs: GET /api/v1/orders/{id}",
        "src/routes.rs: PUT /api/v1/orders/{id}",
        "src/routes.rs: GET /api/v1/accounts",
        "src/routes.rs: DELETE /api/v1/accounts/{id}/sessions",
        "src/routes.rs: GET /health",
      ],
    ],
  ])("%s", (name, expected) => {
    expect(routesOf(name)).toEqual(expected);
  });

  it("reads a mount in one file alone as far as that file says", () => {
    // Without the application that mounts it, a router keeps its own prefix.
    expect(
      routesInFile(
        "routes/users.py",
        'router = APIRouter(prefix="/users")\n\n@router.get("/{id}")\ndef one(id): ...\n\n@router.get("")\ndef all(): ...\n',
      ).map((e) => e.summary),
    ).toEqual(["GET /users/{id}", "GET /users"]);
  });

  it("tells no path for a route nested deeper than the readers follow", () => {
    const nested = (depth: number) =>
      Array.from({ length: depth }, (_, i) => " ".repeat(i) + "namespace :n do").join("\n") +
      "\n" +
      " ".repeat(depth) +
      'get "deep"\n' +
      'get "/top"\n';
    expect(routesInFile("config/routes.rb", nested(3)).map((e) => e.summary)).toEqual([
      "GET /top",
      "GET /n/n/n/deep",
    ]);
    expect(routesInFile("config/routes.rb", nested(80)).map((e) => e.summary)).toEqual([
      "GET /top",
    ]);
  });

  it("serves nothing from mounts that go round in a circle", () => {
    const text = [
      "a = APIRouter()",
      "b = APIRouter()",
      'a.include_router(b, prefix="/b")',
      'b.include_router(a, prefix="/a")',
      '@a.get("/x")',
      "def x(): ...",
    ].join("\n");
    expect(routesInFile("loop.py", text)).toEqual([]);
  });
});

describe("test files", () => {
  it.each<[string, boolean]>([
    ["tests/test_api/test_errors.py", true],
    ["app/test_helpers.py", true],
    ["app/conftest.py", true],
    ["pkg/users/unit_test.go", true],
    ["src/test/java/com/acme/UserControllerTest.java", true],
    ["spec/requests/articles_spec.rb", true],
    ["web/__tests__/routes.js", true],
    ["src/users.spec.ts", true],
    ["src/users.test.mjs", true],
    ["internal/testdata/server.go", true],
    ["app/api/routes/tests_of_life.py", false],
    ["app/latest.py", false],
    ["src/contest/routes.ts", false],
    ["src/attest.go", false],
  ])("%s → %s", (path, test) => {
    expect(isTestFile(path)).toBe(test);
  });

  it("are not scanned, and take no place among the 80", () => {
    const blob = (path: string) => ({ path, type: "blob", size: 10 });
    const tree = [
      ...Array.from({ length: 90 }, (_, i) => blob(`tests/routes/t${i}.py`)),
      blob("app/routes.py"),
    ];
    expect(scanCandidates(tree)).toEqual(["app/routes.py"]);
  });
});
