import { parseMiniYaml, YAML_TOO_DEEP, YAML_TOO_MANY_ALIASES, YamlLimitError } from "./yaml";

describe("parseMiniYaml", () => {
  it("reads quoted keys, block scalars and the dump style whose list dashes stand level with their key", () => {
    const doc = parseMiniYaml(
      [
        "paths:",
        "  '/pet/{petId}':",
        "    get:",
        "      tags:",
        "      - pet",
        "      - store",
        "      responses:",
        "        '200':",
        "          description: |",
        "            first",
        "",
        "              indented",
        '        "404": {description: no}',
        "n: null",
        "d: 2024-01-01",
        "k: 1",
        "k: 2",
      ].join("\n"),
    );
    expect(doc).toEqual({
      paths: {
        "/pet/{petId}": {
          get: {
            tags: ["pet", "store"],
            responses: {
              "200": { description: "first\n\n  indented\n" },
              "404": { description: "no" },
            },
          },
        },
      },
      n: null,
      d: "2024-01-01",
      k: 2,
    });
  });

  it("keeps a key named like a built-in property a plain member", () => {
    const doc = parseMiniYaml("__proto__:\n  polluted: true\n");
    expect(Object.getPrototypeOf(doc)).toBe(Object.prototype);
    expect(Object.keys(doc)).toEqual(["__proto__"]);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it("gives an empty map for an empty text or a root that is not a map", () => {
    for (const text of ["", "  \n", "- a\n- b", "just text"])
      expect(parseMiniYaml(text)).toEqual({});
  });

  it("refuses custom tags, text that is not YAML and documents past its limits", () => {
    expect(() => parseMiniYaml("a: !!js/function 'function () {}'")).toThrow();
    expect(() => parseMiniYaml("a: [1, 2")).toThrow();
    const deep = "a: " + "[".repeat(1001) + "]".repeat(1001);
    expect(() => parseMiniYaml(deep)).toThrow(new YamlLimitError(YAML_TOO_DEEP));
    expect(parseMiniYaml("a: " + "[".repeat(900) + "]".repeat(900))).toHaveProperty("a");
    const aliases = "a: &x [1]\nb: [" + Array(10_001).fill("*x").join(", ") + "]";
    expect(() => parseMiniYaml(aliases)).toThrow(new YamlLimitError(YAML_TOO_MANY_ALIASES));
  });

  it("shares an anchored value between its aliases instead of copying it", () => {
    const doc = parseMiniYaml("a: &x {id: 1}\nb: [*x, *x]") as { a: unknown; b: unknown[] };
    expect(doc.b[0]).toBe(doc.a);
    expect(doc.b[1]).toBe(doc.a);
  });
});
