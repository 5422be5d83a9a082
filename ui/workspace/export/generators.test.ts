import type { ExportRequest } from "./exportRequests";
import {
  curlSnippet,
  httpieSnippet,
  javascriptSnippet,
  pythonSnippet,
  rustSnippet,
} from "./generators";

const req = (fields: Partial<ExportRequest> = {}): ExportRequest => ({
  title: "Users",
  url: "http://api/users",
  method: "GET",
  headers: [],
  body: "",
  bodyType: "json",
  auth: "None",
  authValue: "",
  params: [],
  ...fields,
});
const h = (key: string, value: string) => ({ key, value });

const jsonPost = req({
  method: "POST",
  headers: [h("X-Url", "1"), h("", "ignored")],
  body: '{"name":"Ana","n":5}',
  auth: "Bearer",
  authValue: "tok",
  params: [h("q", "a b"), h("", "x")],
});

describe("cURL", () => {
  it("writes a JSON POST with headers, bearer token, query and content type", () => {
    expect(curlSnippet(jsonPost)).toBe(
      [
        'curl -X POST "http://api/users?q=a%20b" \\',
        '  -H "X-Url: 1" \\',
        '  -H "Authorization: Bearer tok" \\',
        '  -d "{\\"name\\":\\"Ana\\",\\"n\\":5}" \\',
        '  -H "Content-Type: application/json"',
      ].join("\n"),
    );
  });

  it.each([
    ["GET alone", req(), 'curl "http://api/users"'],
    [
      "a query joined with &",
      req({ url: "http://api/u?a=1", params: [h("b", "2")] }),
      '"http://api/u?a=1&b=2"',
    ],
    ["UPDATE as the app sends it", req({ method: "update" }), "curl -X PUT "],
    ["a method that is not a word, quoted", req({ method: "X;id" }), 'curl -X "X;id" '],
    [
      "a Basic value split at the first colon",
      req({ auth: "Basic", authValue: "u:p:q" }),
      '-u "u:p:q"',
    ],
    ["a Basic value without password, empty", req({ auth: "Basic", authValue: "u" }), '-u "u:"'],
    ["a template address without globbing", req({ url: "{{base}}/u" }), 'curl -g "{{base}}/u"'],
    ["an IPv6 address without globbing", req({ url: "http://[::1]:8/" }), '-g "http://[::1]:8/"'],
    ["an address that looks like an option", req({ url: "-K/tmp/x" }), 'curl --url "-K/tmp/x"'],
    [
      "a body starting with @ as data, never a file",
      req({ method: "POST", body: "@/etc/passwd" }),
      '--data-raw "@/etc/passwd"',
    ],
    [
      "shell syntax kept as data",
      req({ method: "POST", body: 'a"$(id)`id`\\n' }),
      '-d "a\\"\\$(id)\\`id\\`\\\\n"',
    ],
  ])("%s", (_, request, expected) => {
    expect(curlSnippet(request)).toContain(expected);
  });

  it.each([
    ["a GET with a body", req({ body: "{}" }), "-d"],
    [
      "an Authorization header with Bearer",
      req({ headers: [h("authorization", "x")], auth: "Bearer", authValue: "t" }),
      "Bearer t",
    ],
    ["a form body", req({ method: "POST", body: "a=1", bodyType: "form" }), "Content-Type"],
    [
      "a content-type header",
      req({ method: "POST", body: "{}", headers: [h("content-TYPE", "x")] }),
      "application/json",
    ],
  ])("leaves out what %s does not need", (_, request, absent) => {
    expect(curlSnippet(request)).not.toContain(absent);
  });

  it("sends a text body with the JSON content type", () => {
    const text = curlSnippet(req({ method: "POST", body: "hola", bodyType: "text" }));
    expect(text).toContain('-d "hola"');
    expect(text).toContain('-H "Content-Type: application/json"');
  });
});

describe("HTTPie", () => {
  it("writes one item per JSON member: text as text, other values as raw JSON", () => {
    const body = JSON.stringify({
      name: "Ana",
      n: 5,
      ok: true,
      tags: [1, "a"],
      o: { a: 1 },
      none: null,
    });
    expect(httpieSnippet({ ...jsonPost, body })).toBe(
      [
        'http POST "http://api/users?q=a%20b" \\',
        '  "X-Url:1" \\',
        '  "Authorization:Bearer tok" \\',
        '  "name=Ana" \\',
        '  "n:=5" \\',
        '  "ok:=true" \\',
        '  "tags:=[1,\\"a\\"]" \\',
        '  "o:={\\"a\\":1}" \\',
        '  "none:=null"',
      ].join("\n"),
    );
  });

  it.each([
    ["GET alone", req(), 'http "http://api/users"'],
    ["UPDATE as PUT", req({ method: "UPDATE" }), 'http PUT "'],
    [
      "a value that would name a file",
      req({ method: "POST", body: '{"f":"@/etc/passwd"}' }),
      '"f=\\\\@/etc/passwd"',
    ],
    [
      "a value that would make a query item",
      req({ method: "POST", body: '{"f":"=x"}' }),
      '"f=\\\\=x"',
    ],
    [
      "a backslash before a separator, as raw JSON",
      req({ method: "POST", body: '{"f":"a\\\\=b"}' }),
      '"f:=\\"a\\\\\\\\=b\\""',
    ],
    [
      "a member name HTTPie would split, as the raw body",
      req({ method: "POST", body: '{"a;touch F;b":1}' }),
      '--raw "{\\"a;touch F;b\\":1}"',
    ],
    ["an array body, raw", req({ method: "POST", body: "[1,2]" }), '--raw "[1,2]"'],
    [
      "a text body, raw",
      req({ method: "POST", body: "$(id)", bodyType: "text" }),
      '--raw "\\$(id)"',
    ],
    [
      "a form body sent as it stands",
      req({ method: "POST", body: "a=1&b=2", bodyType: "form" }),
      '--form --raw "a=1&b=2"',
    ],
    ["separators in a header name escaped", req({ headers: [h("a=b", "@x")] }), '"a\\\\=b:\\\\@x"'],
    ["Basic with a password", req({ auth: "Basic", authValue: "u:p:q" }), '-a "u":"p:q"'],
    ["Basic without a password, empty", req({ auth: "Basic", authValue: "u" }), '-a "u:"'],
  ])("%s", (_, request, expected) => {
    expect(httpieSnippet(request)).toContain(expected);
  });

  it("puts options after every item, where HTTPie still reads them", () => {
    const text = httpieSnippet(
      req({ method: "POST", auth: "Basic", authValue: "u:p", body: '{"a":"b"}' }),
    );
    expect(text).toBe(['http POST "http://api/users" \\', '  "a=b" \\', '  -a "u":"p"'].join("\n"));
  });

  it("keeps what starts with a dash behind -- so it is never an option", () => {
    const text = httpieSnippet(
      req({ method: "POST", headers: [h("--output=/tmp/x", "v")], body: "x", bodyType: "text" }),
    );
    expect(text).toBe(
      ['http --raw "x" -- POST "http://api/users" \\', '  "--output\\\\=/tmp/x:v"'].join("\n"),
    );
  });
});

describe("Python", () => {
  it("writes the call with headers, JSON body and parameters as its arguments", () => {
    const request = {
      ...jsonPost,
      headers: [h("Accept", "a"), h("X", "url"), h("X", "request")],
      body: '[true, null, {"s": "a: true"}]',
    };
    expect(pythonSnippet(request)).toBe(
      [
        "response = requests.post(",
        '  "http://api/users",',
        "  headers={",
        '          "Accept": "a",',
        '          "X": "request",',
        '          "Authorization": "Bearer tok"',
        "      },",
        "  json=[",
        "    True,",
        "    None,",
        "    {",
        '      "s": "a: true"',
        "    }",
        "  ],",
        '  params={"q":"a b"}',
        ")",
        "print(response.json())",
      ].join("\n"),
    );
  });

  it.each([
    [
      "a text body as a Python string",
      req({ method: "POST", body: 'a"$`\\\n', bodyType: "text" }),
      'data="a\\"$`\\\\\\n"',
    ],
    [
      "a form body as data",
      req({ method: "POST", body: "a=1&b=2", bodyType: "form" }),
      'data="a=1&b=2"',
    ],
    ["UPDATE as put", req({ method: "UPDATE" }), "requests.put("],
    [
      "a method requests has no function for",
      req({ method: "PROPFIND" }),
      'requests.request(\n  "PROPFIND",\n',
    ],
    [
      "a method that is code, as data",
      req({ method: "get(); import os; x" }),
      'requests.request(\n  "get(); import os; x",',
    ],
  ])("%s", (_, request, expected) => {
    expect(pythonSnippet(request)).toContain(expected);
  });

  it("exports no Basic authorisation and no body on GET", () => {
    const text = pythonSnippet(req({ auth: "Basic", authValue: "u:p", body: "{}" }));
    expect(text).toBe(
      ["response = requests.get(", '  "http://api/users"', ")", "print(response.json())"].join(
        "\n",
      ),
    );
  });
});

describe("JavaScript", () => {
  it("writes the options object with bare identifier names", () => {
    expect(javascriptSnippet(jsonPost)).toBe(
      [
        'fetch("http://api/users?q=a%20b", {',
        '  method: "POST",',
        "  headers: {",
        '    "X-Url": "1",',
        '    Authorization: "Bearer tok",',
        '    "Content-Type": "application/json"',
        "  },",
        '  body: "{\\"name\\":\\"Ana\\",\\"n\\":5}"',
        "})",
        "  .then(r => r.json())",
        "  .then(data => console.log(data))",
        "  .catch(err => console.error(err))",
      ].join("\n"),
    );
  });

  it.each([
    [
      "an address holding code, escaped",
      req({ url: 'http://a/");require("fs' }),
      'fetch("http://a/\\");require(\\"fs", {',
    ],
    [
      "a text body as a JSON string",
      req({ method: "POST", body: "hola", bodyType: "text" }),
      'body: "\\"hola\\""',
    ],
    ["a name starting with a digit, quoted", req({ headers: [h("1x", "v")] }), '"1x": "v"'],
    ["__proto__ as a member", req({ headers: [h("__proto__", "v")] }), '["__proto__"]: "v"'],
    [
      "one member for a repeated header, the request's value",
      req({ headers: [h("A", "1"), h("A", "2")] }),
      'A: "2"\n',
    ],
  ])("%s", (_, request, expected) => {
    expect(javascriptSnippet(request)).toContain(expected);
  });

  it("sends a form body as it stands and no body on GET", () => {
    const form = javascriptSnippet(req({ method: "POST", body: "a=1", bodyType: "form" }));
    expect(form).toContain('body: "a=1"');
    expect(form).not.toContain("Content-Type");
    expect(javascriptSnippet(req({ body: "{}" }))).not.toContain("body");
  });
});

describe("Rust", () => {
  it("writes the request statement with escaped texts", () => {
    const request = req({
      method: "POST",
      headers: [h('X"', "a\\b\nc")],
      auth: "Basic",
      authValue: "u",
      body: '{"s":"\\u00e9\\ud83d\\ude00\\n","big":3000000000,"f":1.5e3}',
    });
    expect(rustSnippet(request)).toBe(
      [
        "  let client = Client::new();",
        "",
        '  let resp = client.post("http://api/users")',
        '    .header("X\\"", "a\\\\b\\nc")',
        '    .basic_auth("u", None::<String>)',
        '    .json(&serde_json::json!({"s":"é😀\\n","big":3000000000i64,"f":1.5e3}))',
        "    .send()",
        "    .await?;",
        "",
        "  let body = resp.text().await?;",
        '  println!("{}", body);',
        "  Ok(())",
      ].join("\n"),
    );
  });

  it.each([
    [
      "a form body as pairs",
      req({ method: "POST", body: "a=1&b=x+y", bodyType: "form" }),
      '.form(&[("a", "1"), ("b", "x y")])',
    ],
    ["Bearer", req({ auth: "Bearer", authValue: 'a"b' }), '.bearer_auth("a\\"b")'],
    [
      "Basic with a password",
      req({ auth: "Basic", authValue: "u:p:q" }),
      '.basic_auth("u", Some("p:q"))',
    ],
    [
      "a text body on one line",
      req({ method: "PUT", body: 'a"\\\nb', bodyType: "text" }),
      '.body("a\\"\\\\\\nb")',
    ],
    ["UPDATE as put", req({ method: "UPDATE" }), "client.put("],
    [
      "another method through from_bytes",
      req({ method: "OPTIONS" }),
      'client.request(reqwest::Method::from_bytes("OPTIONS".as_bytes()).unwrap(), "http://api/users")',
    ],
    [
      "an escaped address",
      req({ url: 'http://a/");panic!("' }),
      'client.get("http://a/\\");panic!(\\"")',
    ],
  ])("%s", (_, request, expected) => {
    expect(rustSnippet(request)).toContain(expected);
  });

  it("sends a JSON body too large for the macro as text with the JSON content type", () => {
    const body = JSON.stringify(
      Object.fromEntries(Array.from({ length: 40 }, (_, i) => ["k" + i, i])),
    );
    const text = rustSnippet(req({ method: "POST", body }));
    expect(text).toContain('.header("Content-Type", "application/json")\n    .body("{\\"k0\\":0,');
    expect(text).not.toContain("json!");
  });
});
