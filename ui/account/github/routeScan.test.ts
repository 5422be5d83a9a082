// @vitest-environment node
import { filePriority, routesInFile, scanCandidates, type TreeEntry } from "./routeScan";

const routes = (path: string, text: string) =>
  routesInFile(path, text).map((e) => e.method + " " + e.path);

describe("route recognisers", () => {
  it.each([
    [
      "app.js: app.get and router.get register one path, and / is no route",
      "server/app.js",
      `app.get('/users/:id', show);\nrouter.get("/users/:id", show);\napp.get('/', home);`,
      ["GET /users/{id}"],
    ],
    [
      "routes.ts: every verb, template literals, several parameters",
      "src/routes.ts",
      "app.post(`/a`, h); app.PUT('/b/:x/c/:y', h); app.head('/h'); app.options('/o'); router.delete('/d')",
      ["POST /a", "PUT /b/{x}/c/{y}", "HEAD /h", "OPTIONS /o", "DELETE /d"],
    ],
    [
      "routes.mjs: router's own pattern adds only what the first missed",
      "routes.mjs",
      "router . get('/spaced') ; router.patch ( '/p' )",
      ["PATCH /p"],
    ],
    [
      "main.go: the method as written, all four patterns",
      "main.go",
      'r.Get("/orders/{id}", h)\ne.GET(`/orders`, h)\nmux.Post("/m", h)\nrouter.HEAD("/r", h)\nhttp.HandleFunc("/ping", h)',
      ["Get /orders/{id}", "GET /orders", "Post /m", "HEAD /r", "GET /ping"],
    ],
    [
      "app.py: decorators of any object, route() with its methods",
      "app.py",
      "@app.get('/items/{item_id}')\n@router.options(\"/o\")\n@bp.route('/health', methods=['POST'])",
      ["GET /items/{item_id}", "OPTIONS /o", "POST /health"],
    ],
    [
      "views.py: @api_view over its function gives the function's name",
      "views.py",
      "@api_view(['POST'])\ndef create_user(request):\n    pass\n\n" +
        "@api_view(['GET', 'POST'])\ndef both(request): pass\n\n" +
        "@api_view(['DELETE'])\n@permission_classes([IsAdmin])\ndef purge(request): pass\n\n" +
        '@api_view(["get"])   \n\n    def  read_it (request): pass',
      ["POST /create_user", "GET /read_it"],
    ],
    [
      "main.rs: attributes, then .route(path, verb_handler): pattern by pattern",
      "src/main.rs",
      '#[get("/books/{id}")]\n#[delete( "/books/{id}" )]\n.route("/authors", get_authors)\n.route("plain", post_x)\n#[put("/x")] fn',
      ["GET /books/{id}", "DELETE /books/{id}", "PUT /x", "GET /authors", "POST plain"],
    ],
    [
      "main.rs: handlers wrapped in method calls, one route per method chained",
      "src/main.rs",
      '.route("/a", get(list).post(create))\n.route("/b", axum::routing::delete(h))\n' +
        '.route("/c", web::put().to(h))\n.route("/d", get(|| async { "(" }).patch(p))',
      ["GET /a", "POST /a", "DELETE /b", "PUT /c", "GET /d", "PATCH /d"],
    ],
    [
      "Controller.java: mapping annotations and @RequestMapping",
      "Controller.java",
      '@GetMapping("/a/{id}")\n@PatchMapping( "/p" )\n@PostMapping(value = "/ignored")\n' +
        '@RequestMapping(method = RequestMethod.PUT, value = "/put")\n' +
        '@RequestMapping(value = "/first", method = RequestMethod.POST)\n@RequestMapping("/plain")',
      ["GET /a/{id}", "PATCH /p", "POST /ignored", "PUT /put", "POST /first", "GET /plain"],
    ],
    [
      "Api.kt: the same recognisers as java",
      "Api.kt",
      '@DeleteMapping("/k/:id")',
      ["DELETE /k/{id}"],
    ],
    [
      "web.php: Route:: and $router->",
      "routes/web.php",
      "Route::get('/posts/{post}', h);\n$router->delete(\"/posts/:id\", h);\nRoute::any('/any', h);",
      ["GET /posts/{post}", "DELETE /posts/{id}"],
    ],
    [
      "routes.rb: verb and quoted path",
      "config/routes.rb",
      "get '/projects/:id', to: 'p#show'\n  post \"/projects\"\nforget '/x'\nresources :users",
      ["GET /projects/{id}", "POST /projects"],
    ],
    ["README.md: no recognisers", "README.md", "app.get('/x')", []],
    ["Makefile: its own extension", "Makefile", "app.get('/x')", []],
  ])("%s", (_, path, text, expected) => {
    expect(routes(path, text)).toEqual(expected);
  });

  it("gives method + path as the summary", () => {
    expect(routesInFile("a.js", "app.get('/x/:id')")).toEqual([
      { method: "GET", path: "/x/{id}", summary: "GET /x/{id}" },
    ]);
  });
});

describe("filePriority", () => {
  it.each([
    ["src/routes/users.ts", 3],
    ["src/myapi.ts", 3],
    ["app/Http/Controllers/PostController.php", 3],
    ["pkg/handler/x.go", 3],
    ["app/VIEWS.py", 3],
    ["rapid/x.ts", 1],
    ["server.js", 2],
    ["src/App.tsx", 2],
    ["cmd/main.go", 2],
    ["lib/router.rb", 2],
    ["my_app.py", 1],
    ["src/user.route.ts", 3],
    ["src/user.controller.js", 3],
    ["src/user.endpoint.py", 3],
    ["src/user.Route.ts", 1],
    ["src/user.service.ts", 1],
    ["src/util.js", 1],
  ])("%s → %i", (path, priority) => {
    expect(filePriority(path)).toBe(priority);
  });
});

describe("scanCandidates", () => {
  const blob = (path: string, size = 10): TreeEntry => ({ path, type: "blob", size });

  it("keeps source blobs outside dependencies, likeliest first, tree order within a priority", () => {
    const tree: TreeEntry[] = [
      blob("src/util.js"),
      { path: "src", type: "tree" },
      blob("server.js"),
      blob("node_modules/express/routes.js"),
      blob("vendor/.git/hooks/api.js"),
      blob("docs/api.md"),
      blob("src/routes.py"),
      blob("Main.KT"),
      blob("src/api/b.ts"),
      { path: "submodule", type: "commit" },
    ];
    expect(scanCandidates(tree)).toEqual([
      "src/routes.py",
      "src/api/b.ts",
      "server.js",
      "Main.KT",
      "src/util.js",
    ]);
  });

  it("takes the 80 likeliest of 100 files", () => {
    const tree = Array.from({ length: 100 }, (_, i) =>
      blob(i % 5 === 0 ? `src/routes/r${i}.ts` : `src/lib/f${i}.ts`),
    );
    const taken = scanCandidates(tree);
    expect(taken).toHaveLength(80);
    expect(taken.slice(0, 20).every((p) => p.startsWith("src/routes/"))).toBe(true);
    expect(taken.at(-1)).toBe("src/lib/f74.ts");
  });

  it("leaves out files the tree says are past a megabyte, before counting", () => {
    const tree = [blob("a/routes.ts", 1024 * 1024 + 1), blob("b.ts", 1024 * 1024), blob("c.ts")];
    expect(scanCandidates(tree)).toEqual(["b.ts", "c.ts"]);
  });
});
