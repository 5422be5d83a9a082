import { buildExportText, NO_ENDPOINTS } from "./buildExportText";
import { collectExportRequests } from "./exportRequests";

import { edge, requestNode, urlNode } from "../testing/factories";

const url = (id: string, data: Record<string, unknown> = {}) =>
  urlNode(id, { url: "http://api/users", ...data });
const req = (id: string, data: Record<string, unknown> = {}) =>
  requestNode(id, { method: "GET", ...data });

describe("collectExportRequests", () => {
  it("takes each URL node's edges in order, exporting a shared request node once per URL node", () => {
    const nodes = [
      req("r1", { method: "POST", headers: [{ key: "B", value: "2" }] }),
      url("u1", {
        title: "One",
        headers: [{ key: "A", value: "1" }],
        params: [{ key: "q", value: "x" }],
      }),
      url("u2", { title: "" }),
      req("r2"),
      req("orphan"),
    ];
    const edges = [
      edge("u1", "r2"),
      edge("u1", "r1"),
      edge("u2", "r1"),
      edge("r1", "orphan"),
      edge("u1", "gone"),
    ];
    const requests = collectExportRequests(nodes, edges);
    expect(requests.map((r) => [r.title, r.method])).toEqual([
      ["One", "GET"],
      ["One", "POST"],
      ["Sin título", "POST"],
    ]);
    expect(requests[1]).toEqual({
      title: "One",
      url: "http://api/users",
      method: "POST",
      headers: [
        { key: "A", value: "1" },
        { key: "B", value: "2" },
      ],
      body: "",
      bodyType: "json",
      auth: "None",
      authValue: "",
      params: [{ key: "q", value: "x" }],
    });
  });

  it("reads damaged node data as absent", () => {
    const nodes = [
      url("u", { url: 5, headers: "x", params: [null, { key: "k", value: "v" }] }),
      req("r", { method: null, body: {} }),
    ];
    const [r] = collectExportRequests(nodes, [edge("u", "r")]);
    expect(r).toMatchObject({
      url: "",
      headers: [],
      params: [{ key: "k", value: "v" }],
      method: "GET",
      body: "",
    });
  });
});

describe("buildExportText", () => {
  it.each(["curl", "python", "rust"] as const)(
    "answers the placeholder for a canvas without endpoints in %s",
    (lang) => {
      expect(buildExportText([req("r")], [], lang, false)).toBe(NO_ENDPOINTS);
    },
  );

  it("puts a comment line above each request and the head of the language in front", () => {
    const nodes = [
      url("u", { title: "Users", params: [{ key: "a", value: "1" }] }),
      req("r1"),
      req("r2", { method: "UPDATE" }),
    ];
    const edges = [edge("u", "r1"), edge("u", "r2")];
    expect(buildExportText(nodes, edges, "python", false)).toBe(
      [
        "import requests",
        "",
        "# Users — GET http://api/users",
        "response = requests.get(",
        '  "http://api/users",',
        '  params={"a":"1"}',
        ")",
        "print(response.json())",
        "",
        "# Users — UPDATE http://api/users",
        "response = requests.put(",
        '  "http://api/users",',
        '  params={"a":"1"}',
        ")",
        "print(response.json())",
      ].join("\n"),
    );
  });

  it("keeps a title with line breaks inside its comment", () => {
    const nodes = [url("u", { title: "x\nrm -rf ~\r\ny\u2028z" }), req("r")];
    const text = buildExportText(nodes, [edge("u", "r")], "curl", false);
    expect(text.split("\n")[0]).toBe("# x rm -rf ~ y z — GET http://api/users");
  });

  it("wraps one Rust request in an asynchronous main function", () => {
    const text = buildExportText(
      [url("u", { title: "T" }), req("r")],
      [edge("u", "r")],
      "rust",
      false,
    );
    expect(text).toBe(
      [
        "// cargo add reqwest serde_json tokio --features reqwest/json,tokio/full",
        "use reqwest::Client;",
        "",
        "#[tokio::main]",
        "async fn main() -> Result<(), reqwest::Error> {",
        "  // T — GET http://api/users",
        "    let client = Client::new();",
        "  ",
        '    let resp = client.get("http://api/users")',
        "      .send()",
        "      .await?;",
        "  ",
        "    let body = resp.text().await?;",
        '    println!("{}", body);',
        "    Ok(())",
        "}",
      ].join("\n"),
    );
  });

  it("leaves two Rust requests without main function or extra indentation", () => {
    const text = buildExportText(
      [url("u"), req("a"), req("b")],
      [edge("u", "a"), edge("u", "b")],
      "rust",
      false,
    );
    expect(text).not.toContain("fn main");
    expect(text).toContain(
      "use reqwest::Client;\n\n// Sin título — GET http://api/users\n  let client",
    );
  });

  describe("resolving variables", () => {
    const nodes = [
      url("u", {
        title: "{{ name }}",
        url: "{{base}}/users",
        params: [{ key: "{{k}}", value: "{{v}}" }],
      }),
      req("r", {
        method: "POST",
        headers: [{ key: "X", value: "{{token}}" }],
        body: JSON.stringify([
          { key: "{{k}}", value: "{{v}}" },
          { key: "", value: "dropped" },
        ]),
        bodyType: "form",
        auth: "Bearer",
        authValue: "{{token}}",
      }),
    ];
    const vars = [
      { key: "base", value: "http://api" },
      { key: "name", value: "Users" },
      { key: "k", value: "key" },
      { key: "v", value: "a b" },
      { key: "token", value: "old" },
      { key: "token", value: "new" },
    ];

    it("fills every field from the active environment, the later pair winning", () => {
      expect(buildExportText(nodes, [edge("u", "r")], "curl", true, vars)).toBe(
        [
          "# Users — POST http://api/users",
          'curl -X POST "http://api/users?key=a%20b" \\',
          '  -H "X: new" \\',
          '  -H "Authorization: Bearer new" \\',
          '  -d "key=a+b"',
        ].join("\n"),
      );
    });

    it("leaves templates as written while off, and unknown ones always", () => {
      const off = buildExportText(nodes, [edge("u", "r")], "curl", false, vars);
      expect(off).toContain('-g "{{base}}/users?%7B%7Bk%7D%7D=%7B%7Bv%7D%7D"');
      expect(off).toContain('-d "%7B%7Bk%7D%7D=%7B%7Bv%7D%7D"');
      const partial = buildExportText(nodes, [edge("u", "r")], "curl", true, [
        { key: "base", value: "http://x" },
      ]);
      expect(partial).toContain('"http://x/users?%7B%7Bk%7D%7D=');
    });
  });
});
