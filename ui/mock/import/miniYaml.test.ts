import { parseMiniYaml, parseScalar } from "./miniYaml";

const yaml = (...lines: string[]) => parseMiniYaml(lines.join("\n"));

describe("parseScalar", () => {
  it.each<[string, unknown]>([
    ["true", true],
    ["false", false],
    ["True", "True"],
    ["yes", "yes"],
    ["42", 42],
    ["007", 7],
    ["3.25", 3.25],
    ["1.", "1."],
    [".5", ".5"],
    ["-1", "-1"],
    ["+1", "+1"],
    ["1e3", "1e3"],
    ["null", "null"],
    ["~", "~"],
    ["'a: b # c'", "a: b # c"],
    ['"x"', "x"],
    ["'it''s'", "it''s"],
    ['"a\\nb"', "a\\nb"],
    ["'", ""],
    ["'open", "'open"],
    ["[]", []],
    ["[  ]", []],
    ["[1, two, 'x']", [1, "two", "x"]],
    ["[a, [b, c]]", ["a", "[b", "c]"]],
    ["['a,b']", ["'a", "b'"]],
    ["[true, 2.5, -1]", [true, 2.5, "-1"]],
  ])("%s", (text, value) => {
    expect(parseScalar(text)).toEqual(value);
  });
});

describe("parseMiniYaml", () => {
  it("reads nested maps with typed values, keeping the order read", () => {
    const doc = yaml(
      "openapi: 3.0.0",
      "info:",
      "  title: Pets API",
      "  version: 1",
      "  x:",
      "    deep: true",
      "servers: []",
    );
    expect(doc).toEqual({
      openapi: "3.0.0",
      info: { title: "Pets API", version: 1, x: { deep: true } },
      servers: [],
    });
    expect(Object.keys(doc)).toEqual(["openapi", "info", "servers"]);
  });

  it("gives a key with an empty value the list of the deeper items under it", () => {
    expect(yaml("tags:", "  - a", "  - b", "after: 1")).toEqual({ tags: ["a", "b"], after: 1 });
  });

  it("reads list items that carry several keys, and maps and lists under an item's first key", () => {
    const doc = yaml(
      "parameters:",
      "  - name: id",
      "    in: path",
      "    schema:",
      "      type: integer",
      "  - name: q",
      "    in: query",
      "    schema: {type: string}",
      "  - schema:",
      "      type: string",
      "    name: s",
      "  - tags:",
      "      - x",
      "      - y",
    );
    expect(doc).toEqual({
      parameters: [
        { name: "id", in: "path", schema: { type: "integer" } },
        { name: "q", in: "query", schema: "{type: string}" },
        { schema: { type: "string" }, name: "s" },
        { tags: ["x", "y"] },
      ],
    });
  });

  it("keeps what the subset does not read as written text", () => {
    const doc = yaml(
      "responses:",
      "  '200':",
      "    description: ok # a comment stays",
      '  "404": missing',
      "  201: created",
      "a: null",
      "b: ~",
      "c: -1",
      "d: 1e3",
      "e: &anchor x",
      "f: *anchor",
      "g: !!str 5",
      "h: [1, two, 'x']",
    );
    expect(doc).toEqual({
      responses: {
        "'200'": { description: "ok # a comment stays" },
        '"404"': "missing",
        "201": "created",
      },
      a: "null",
      b: "~",
      c: "-1",
      d: "1e3",
      e: "&anchor x",
      f: "*anchor",
      g: "!!str 5",
      h: [1, "two", "x"],
    });
  });

  it.each<[string, string[], unknown]>([
    ["literal, clip", ["k: |", "  a", "    deeper", "", "  b", "next: 1"], "a\ndeeper\n\nb\n"],
    ["literal, strip", ["k: |-", "  a", "  b", "", ""], "a\nb"],
    ["literal, keep", ["k: |+", "  a", "", "", "next: 1"], "a\n\n"],
    ["literal with an indentation digit", ["k: |2", "  a", "next: 1"], "a\n"],
    ["literal, digit then sign", ["k: |2-", "  a", "next: 1"], "a"],
    ["empty literal, clip", ["k: |", "next: 1"], "\n"],
    ["folded", ["k: >", "  one", "  two", "", "  three", "next: 1"], "one two\n\nthree\n"],
    ["folded, three blank lines become one", ["k: >-", "  a", "", "", "", "  b"], "a\n\nb"],
    [
      "a deeper comment line belongs to the block",
      ["k: |", "  # not a comment", "x: 1"],
      "# not a comment\n",
    ],
    ["CRLF line ends", ["k: |\r", "  a\r", "  b\r", "x: 1\r"], "a\nb\n"],
  ])("block scalar: %s", (_, lines, value) => {
    expect(yaml(...lines).k).toEqual(value);
  });

  it("skips a comment line that ends a block scalar instead of reading it as a key", () => {
    expect(yaml("k: |", "  text", "# note: not a key", "x: 1")).toEqual({ k: "text\n", x: 1 });
  });

  it("does not read a block scalar header as the value of a list item's first key", () => {
    expect(yaml("l:", "  - d: |", "    text")).toEqual({ l: [{ d: "|" }] });
  });

  it("treats every item text holding a colon as a one-key map", () => {
    expect(yaml("servers:", "  - http://example.com", "  - plain")).toEqual({
      servers: [{ http: "//example.com" }, "plain"],
    });
  });

  it.each<[string, string[], unknown]>([
    ["a list whose dashes stand no deeper than its key", ["tags:", "- a", "- b"], { tags: {} }],
    ["items at the root", ["- a", "- b: 1", "  c: 2", "k: v"], { k: "v" }],
    ["a key line among list items", ["l:", "  - a", "  b: 1"], { l: ["a"] }],
    ["lines without a colon", ["k: v", "just words", "  more words"], { k: "v" }],
    ["a bare dash", ["l:", "  -", "  - a"], { l: ["a"] }],
  ])("ignores what it cannot place: %s", (_, lines, value) => {
    expect(yaml(...lines)).toEqual(value);
  });

  it("keeps the later value of a key given twice, and an item list replaces the map a key held", () => {
    expect(yaml("k: 1", "k: 2", "m:", "  a: 1", "  - x")).toEqual({ k: 2, m: ["x"] });
  });

  it("counts a tab as one column of indentation", () => {
    expect(yaml("a:", "\tb: 1", "  c: 2")).toEqual({ a: { b: 1, c: 2 } });
  });

  it("makes keys named like built-in properties plain members", () => {
    const doc = yaml("__proto__:", "  polluted: true", "constructor: x");
    expect(Object.getPrototypeOf(doc)).toBe(Object.prototype);
    expect(Object.keys(doc)).toEqual(["__proto__", "constructor"]);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(JSON.stringify(doc)).toBe('{"__proto__":{"polluted":true},"constructor":"x"}');
  });
});
