import type { ResponseOutput } from "../records";
import { response } from "../testing/factories";
import { resolveTemplates } from "./templates";

const results: Record<string, ResponseOutput> = {
  prev: response({
    status: 201,
    statusText: "Created",
    headers: [
      { key: "Content-Type", value: "application/json" },
      { key: "content-type", value: "second" },
    ],
    body: JSON.stringify({
      items: [{ id: 7 }, { id: 8 }],
      n: 2.5,
      big: 1e21,
      ok: false,
      nul: null,
      list: [1, null, "x", [2, 3]],
      obj: { a: 1 },
      "a.b": "dotted",
    }),
  }),
  "node-17": response({ body: "plain text", status: 404, statusText: "Not Found" }),
  failed: response({ status: 0, statusText: "Error", body: "Request failed (GET http://x): boom" }),
  "node-arr": response({ body: "[10,20]" }),
};

const vars = new Map([
  ["token", "abc"],
  ["empty", ""],
  ["$prev.headers.x", "shadowed"],
  ["node-17", "var wins"],
]);

describe("resolveTemplates", () => {
  it.each([
    ["variable", "Bearer {{token}}", "Bearer abc"],
    ["variable with blanks", "{{  token }}", "abc"],
    ["empty variable", "[{{empty}}]", "[]"],
    ["variable before $prev", "{{$prev.headers.x}}", "shadowed"],
    ["variable before node id", "{{node-17}}", "var wins"],
    ["$prev alone", "{{$prev}}", results.prev.body],
    ["word beginning with $prev", "{{$previous}}", results.prev.body],
    ["$prev.body", "{{$prev.body}}", results.prev.body],
    ["$prev.status", "{{$prev.status }}", "201"],
    ["$prev.statusText", "{{$prev.statusText}}", "Created"],
    ["header in any case, first match", "{{$prev.headers.CONTENT-TYPE}}", "application/json"],
    ["array element", "{{ $prev.body.items.0.id }}", "7"],
    ["number", "{{$prev.body.n}}", "2.5"],
    ["large number", "{{$prev.body.big}}", "1e+21"],
    ["boolean", "{{$prev.body.ok}}", "false"],
    ["array joined", "{{$prev.body.list}}", "1,,x,2,3"],
    ["object", "{{$prev.body.obj}}", "[object Object]"],
    ["bare path reads the previous node", "{{status}}", "201"],
    ["bare body path", "{{body.items.1.id}}", "8"],
    ["node id alone", "{{node-17}}x", "var winsx"],
    ["node id with path", "{{node-arr.body.1}}", "20"],
    ["node id status of a failure record", "{{failed.status}}", "0"],
    ["node id body of a failure record", "{{failed}}", results.failed.body],
    ["several in one pass", "{{token}}/{{$prev.body.items.0.id}}/{{token}}", "abc/7/abc"],
    ["replacement not scanned again", "{{replay}}", "{{token}}"],
  ])("%s: %s", (_, text, expected) => {
    const withReplay = { ...results, replay: response({ body: "{{token}}" }) };
    expect(resolveTemplates(text, withReplay, "prev", vars)).toBe(expected);
  });

  it.each([
    ["missing member", "{{$prev.body.items.5.id}}"],
    ["null value", "{{ $prev.body.nul }}"],
    ["dotted name is split", "{{$prev.body.a.b}}"],
    ["walk into a number", "{{$prev.body.n.x}}"],
    ["non-index on an array", "{{$prev.body.items.first}}"],
    ["missing header", "{{$prev.headers.x-none}}"],
    ["unknown path", "{{$prev.durationMs}}"],
    ["body not JSON", "{{ node-17.body.items.0.id }}"],
    ["unknown word without a variable", "{{nothing}}"],
    ["empty expression", "{{}}"],
    ["line break inside", "{{tok\nen}}"],
  ])("stays as written: %s", (_, text) => {
    expect(resolveTemplates(text, results, "prev", vars)).toBe(text);
  });

  it.each([
    ["$prev", "{{$prev}}"],
    ["$prev. path", "{{$prev.status}}x"],
    ["$prev. alone", "{{$prev.}}"],
    ["bare word", "{{token2}}"],
  ])("without a previous node %s stays", (_, text) => {
    expect(resolveTemplates(text, results, null, new Map())).toBe(text);
  });

  it("a previous node that has never run leaves the template", () => {
    expect(resolveTemplates("{{$prev.status}}", results, "never-ran", vars)).toBe(
      "{{$prev.status}}",
    );
  });

  it("ends an expression at the first closing braces", () => {
    expect(resolveTemplates("{{token}}}", results, null, vars)).toBe("abc}");
  });

  it("does not take object prototype names for node ids or variables", () => {
    expect(resolveTemplates("{{constructor}}", {}, null, new Map())).toBe("{{constructor}}");
    expect(resolveTemplates("{{$prev.body.constructor}}", results, "prev", new Map())).toBe(
      "{{$prev.body.constructor}}",
    );
  });
});
