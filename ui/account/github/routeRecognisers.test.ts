// @vitest-environment node
import { readFileSync } from "node:fs";
import { hostileExtensions, hostileTexts } from "../../../tests/fakes/hostile-routes.mjs";
import { requestMappings } from "./routeRecognisers";
import { routesInFile } from "./routeScan";

// Spring's @RequestMapping as one expression. It backtracks cubically on long
// lines, so it runs here only on short texts, as the reference the linear
// walk must agree with.
const reference =
  /@RequestMapping\s*\(\s*(?:.*\bmethod\s*=\s*(?:RequestMethod\.)?(GET|POST|PUT|PATCH|DELETE)[^)]*)?(?:.*\bvalue\s*=\s*['"](\/[^'"]*)['"]|['"](\/[^'"]*)['"])/gi;

function referenceMatches(text: string) {
  return [...text.matchAll(reference)].map((m) => ({
    method: (m[1] ?? "GET").toUpperCase(),
    path: m[2] ?? m[3],
  }));
}

// A small deterministic generator, so a disagreement can be replayed.
function random(seed: number) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const pieces = [
  "@RequestMapping",
  "@requestMapping",
  "(",
  "(",
  ")",
  " ",
  "\n",
  "\r\n",
  "\t",
  "method",
  "Method",
  "=",
  " = ",
  "RequestMethod.",
  "GET",
  "post",
  "Put",
  "PATCH",
  "delete",
  "value",
  "xvalue",
  "'",
  '"',
  "/",
  "/a",
  "b",
  ",",
  "{id}",
  "method=GET",
  'value="/p"',
  "'/q'",
  ' "/r" ',
  "\u2028",
];

const springController = `
@RestController
@RequestMapping("/api")
public class OrderController {
    @RequestMapping(value = "/orders", method = RequestMethod.GET)
    public List<Order> list() { return repo.findAll(); }

    @RequestMapping(method = RequestMethod.POST, value = "/orders")
    public Order create(@RequestBody Order o) { return repo.save(o); }

    @RequestMapping(path = "/orders/{id}", method = {RequestMethod.PUT})
    public Order update(@PathVariable long id) { return null; }

    @RequestMapping(
        value = "/orders/{id}",
        method = RequestMethod.DELETE
    )
    public void delete(@PathVariable long id) {}

    @RequestMapping(method = RequestMethod.PATCH) @ResponseBody public String odd() { return "/x"; }
    @RequestMapping(value = "/a", produces = "application/json") // value="/b"
}
`;

describe("@RequestMapping", () => {
  it("finds what the expression finds, on ordinary code and on random texts", () => {
    expect(referenceMatches(springController).length).toBeGreaterThan(3);
    expect([...requestMappings(springController)]).toEqual(referenceMatches(springController));

    const next = random(16);
    for (let round = 0; round < 20000; round++) {
      let text = "";
      const length = 1 + Math.floor(next() * 30);
      for (let i = 0; i < length; i++) text += pieces[Math.floor(next() * pieces.length)];
      const expected = referenceMatches(text);
      const actual = [...requestMappings(text)];
      if (JSON.stringify(actual) !== JSON.stringify(expected))
        expect({ text, actual }).toEqual({ text, actual: expected });
    }
  });

  it("walks the 4,000-character line that held the expression for a minute", () => {
    const line = readFileSync(
      new URL("./fixtures/request-mapping-line.java", import.meta.url),
      "utf8",
    );
    expect(line.length).toBe(4001);
    expect([...requestMappings(line)]).toEqual([]);
    expect([...requestMappings(line.trimEnd() + ' value = "/late"')]).toEqual([
      { method: "GET", path: "/late" },
    ]);
    // The same shape, short enough for the expression itself.
    const short = line.slice(0, 300) + ' value = "/late"';
    expect([...requestMappings(short)]).toEqual(referenceMatches(short));
  });
});

describe("every recogniser on a megabyte of hostile text", () => {
  // A recogniser that backtracks on any of these runs past the test's time limit.
  it.each(hostileExtensions)("%s", (ext) => {
    for (const text of hostileTexts(ext))
      expect(Array.isArray(routesInFile("x." + ext, text))).toBe(true);
  });
});
