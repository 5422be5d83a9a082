import { describe, expect, it } from "vitest";
import { countOf, inNumber, pluralOf, spanishDate } from "./words";

describe("Spanish counts", () => {
  it.each([
    ["petición", "peticiones"],
    ["conexión", "conexiones"],
    ["registro", "registros"],
    ["nodo", "nodos"],
    ["servidor", "servidores"],
    ["restaurado", "restaurados"],
    ["importada", "importadas"],
    ["API", "APIs"],
    ["luz", "luces"],
    ["interés", "intereses"],
  ])("%s becomes %s", (one, many) => {
    expect(pluralOf(one)).toBe(many);
  });

  it("puts the word in the number of its count", () => {
    expect([0, 1, 2].map((n) => countOf(n, "petición"))).toEqual([
      "0 peticiones",
      "1 petición",
      "2 peticiones",
    ]);
    expect(countOf(1, "endpoint", "endpoints")).toBe("1 endpoint");
    expect(inNumber(5, "endpoint", "endpoints")).toBe("endpoints");
  });

  it("writes a day as day/month/year", () => {
    expect(spanishDate(new Date(2026, 11, 3, 15, 0).getTime())).toBe("03/12/2026");
  });
});
