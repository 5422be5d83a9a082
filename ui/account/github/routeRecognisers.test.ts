// @vitest-environment node
import { readFileSync } from "node:fs";
import { hostileExtensions, hostileTexts } from "../../../tests/fakes/hostile-routes.mjs";
import { springMappings } from "./routeRecognisers";
import { routesInFile } from "./routeScan";

const fixture = (path: string) =>
  readFileSync(new URL("./fixtures/routes/" + path, import.meta.url), "utf8");
const routes = (path: string) =>
  routesInFile(path, fixture(path)).map((e) => e.method + " " + e.path);
const mappings = (text: string) =>
  [...springMappings(text)].map(({ method, path }) => ({ method, path }));

describe("route files of each framework", () => {
  it.each<[string, string[]]>([
    [
      "express/users.routes.js",
      [
        "GET /users",
        "POST /users",
        "GET /users/{id}",
        "PUT /users/{id}",
        "DELETE /users/{id}/sessions/{sessionId}",
      ],
    ],
    [
      "fastapi/main.py",
      ["GET /items", "GET /items/{item_id}", "POST /items", "DELETE /items/{item_id}"],
    ],
    [
      "flask/app.py",
      [
        "GET /posts",
        "POST /posts",
        "GET /posts/{post_id}",
        "DELETE /posts/{post_id}",
        "PUT /users/{username}/follow",
        "PATCH /users/{username}/follow",
      ],
    ],
    ["django/views.py", ["GET /snippet_list", "POST /snippet_create"]],
    [
      "spring/UserController.java",
      [
        "GET /api/users",
        "GET /api/users/{id}",
        "POST /api/users",
        "PUT /api/users/{id}",
        "DELETE /api/users/{id}",
        "POST /api/users/legacy",
        "PATCH /api/users/{id}/activate",
      ],
    ],
    ["go/server.go", ["GET /albums", "GET /albums/{id}", "POST /albums", "GET /health"]],
    [
      "rails/routes.rb",
      // Pattern by pattern: the paths written with their "/" first.
      [
        "GET /articles",
        "GET /contact",
        "GET /articles/{id}",
        "POST /articles",
        "DELETE /articles/{id}",
      ],
    ],
    [
      "laravel/api.php",
      ["GET /users", "GET /users/{id}", "POST /users", "PUT /users/{id}", "DELETE /users/{id}"],
    ],
  ])("%s", (path, expected) => {
    expect(routes(path)).toEqual(expected);
  });

  it("reads Spring mappings without a class prefix, in Kotlin's list form and across lines", () => {
    const text = [
      '@RequestMapping(value = ["/invoices"], method = [RequestMethod.PUT])',
      "fun replace() {}",
      "@RequestMapping(",
      "    method = RequestMethod.DELETE,",
      '    path = "/invoices/{id}"',
      ")",
      "fun remove() {}",
      '@RequestMapping("/plain") fun plain() {}',
      '@GetMapping("relative") fun relative() {}',
      "@GetMapping fun nothing() {}",
    ].join("\n");
    expect(mappings(text)).toEqual([
      { method: "PUT", path: "/invoices" },
      { method: "DELETE", path: "/invoices/{id}" },
      { method: "GET", path: "/plain" },
      { method: "GET", path: "/relative" },
    ]);
  });

  it("passes over a 4,000-character line of unclosed @RequestMapping calls", () => {
    const line = readFileSync(
      new URL("./fixtures/request-mapping-line.java", import.meta.url),
      "utf8",
    );
    expect(line.length).toBe(4001);
    expect(mappings(line + '\n@GetMapping("/late") void late() {}')).toEqual([
      { method: "GET", path: "/late" },
    ]);
  });
});

describe("every recogniser on a megabyte of hostile text", () => {
  // A recogniser that backtracks on any of these runs for minutes, past the
  // test's time limit; a linear one reads each megabyte in well under a
  // second, some fifty of them per language, on a machine busy with the
  // rest of the suite.
  it.each(hostileExtensions)(
    "%s",
    (ext) => {
      for (const text of hostileTexts(ext))
        expect(Array.isArray(routesInFile("x." + ext, text))).toBe(true);
    },
    60_000,
  );
});
