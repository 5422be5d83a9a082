import { diffLines, prettyBody } from "./diffLines";
import { checkBodyAgainstSchema, validateJsonSchema } from "./validateJsonSchema";

describe("diffLines", () => {
  it("compares by position: same, then removed+added for a change, then added", () => {
    expect(diffLines("a\nb\nc", "a\nb\nX\nd")).toEqual([
      { type: "same", line: "a" },
      { type: "same", line: "b" },
      { type: "removed", line: "c" },
      { type: "added", line: "X" },
      { type: "added", line: "d" },
    ]);
  });

  it("marks the extra lines of a longer left text as removed", () => {
    expect(diffLines("a\nb", "a")).toEqual([
      { type: "same", line: "a" },
      { type: "removed", line: "b" },
    ]);
  });

  it("shows every line as same for identical texts", () => {
    const text = prettyBody('{"a":1,"b":[2]}');
    expect(diffLines(text, text).every((l) => l.type === "same")).toBe(true);
    expect(diffLines(text, text)).toHaveLength(6);
  });

  it("pretty-prints JSON with two blanks and leaves other text alone", () => {
    expect(prettyBody('{"a":{"b":1}}')).toBe('{\n  "a": {\n    "b": 1\n  }\n}');
    expect(prettyBody("not json {")).toBe("not json {");
  });
});

describe("validateJsonSchema", () => {
  const objectSchema = {
    type: "object",
    required: ["id"],
    properties: { id: { type: "integer" } },
    additionalProperties: false,
  };
  const arraySchema = { type: "array", items: { type: "integer" }, minItems: 2 };

  it.each([
    [
      "array item of the wrong type",
      arraySchema,
      [1, "x"],
      [["1", "Expected integer, got string"]],
    ],
    ["too few items", arraySchema, [1], [["", "Minimum items 2"]]],
    ["not an array", arraySchema, {}, [["", "Expected array"]]],
    [
      "missing and unexpected fields, in that order",
      objectSchema,
      { name: "a" },
      [
        ["id", "Required field missing"],
        ["name", "Unexpected field"],
      ],
    ],
    ["nested property", objectSchema, { id: 1.5 }, [["id", "Expected integer, got number"]]],
    ["null is not an object", objectSchema, null, [["", "Expected object"]]],
    ["array is not an object", { properties: {} }, [], [["", "Expected object"]]],
    [
      "enum only, type ignored",
      { enum: ["a", "b"], type: "integer" },
      "c",
      [["", "Expected one of: a, b"]],
    ],
    ["enum match", { enum: ["a", "b"], type: "integer" }, "a", []],
    [
      "enum never matches an object",
      { enum: [null, 1, true] },
      {},
      [["", "Expected one of: null, 1, true"]],
    ],
    ["enum matches null by value", { enum: [null] }, null, []],
    ["type null", { type: "null", minimum: 5 }, 0, [["", "Expected null"]]],
    ["list of types accepts all", { type: ["string", "null"] }, 42, []],
    ["unknown type name accepts all", { type: "date" }, 42, []],
    ["kind of null is object", { type: "string" }, null, [["", "Expected string, got object"]]],
    [
      "kind of array is object",
      { type: "boolean" },
      [true],
      [["", "Expected boolean, got object"]],
    ],
    [
      "bounds in shortest form",
      { type: "number", minimum: 1, maximum: 2.5 },
      3,
      [["", "Maximum 2.5"]],
    ],
    ["below minimum", { minimum: 5.0 }, 4, [["", "Minimum 5"]]],
    [
      "string lengths in UTF-16 units",
      { minLength: 3, maxLength: 3 },
      "😀",
      [["", "Minimum length 3"]],
    ],
    ["too long", { maxLength: 1 }, "ab", [["", "Maximum length 1"]]],
    ["pattern searched anywhere", { pattern: "b+" }, "abbc", []],
    ["pattern miss", { pattern: "^x" }, "abc", [["", "Does not match pattern ^x"]]],
    ["item counts without a type", { minItems: 1, maxItems: 1 }, [1, 2], [["", "Maximum items 1"]]],
    ["non-object schema checks nothing", [1], "anything", []],
    ["missing schema checks nothing", undefined, "anything", []],
    [
      "errors several levels down",
      { properties: { a: { type: "array", items: { properties: { b: { type: "string" } } } } } },
      { a: [{ b: "x" }, { b: 2 }] },
      [["a.1.b", "Expected string, got number"]],
    ],
  ])("%s", (_, schema, value, expected) => {
    expect(validateJsonSchema(value, schema)).toEqual(
      expected.map(([path, message]) => ({ path, message })),
    );
  });

  it("turns texts that are not JSON and invalid patterns into one error with an empty path", () => {
    const failureBody = "Request failed (GET http://h): error sending request";
    const [bodyError] = checkBodyAgainstSchema('{"type":"object"}', failureBody);
    expect(bodyError.path).toBe("");
    expect(bodyError.message).toMatch(/JSON/);
    expect(checkBodyAgainstSchema("{nope", "{}")).toHaveLength(1);
    const [patternError, ...rest] = checkBodyAgainstSchema('{"pattern":"("}', '"x"');
    expect(rest).toEqual([]);
    expect(patternError.path).toBe("");
    expect(patternError.message).toMatch(/regular expression/i);
    expect(checkBodyAgainstSchema('{"type":"integer"}', "3")).toEqual([]);
  });
});
