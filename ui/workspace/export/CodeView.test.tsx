import { fireEvent, render, screen } from "@testing-library/react";
import { LINE_HEIGHT, LONG_LINE, markupOf, piecesOf } from "./codeLines";
import { CodeView } from "./CodeView";
import { highlightLine } from "./highlightCode";

// A view 400 x 300 pixels, 6 pixels a character, as the engine would measure it.
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(400);
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(300);
  vi.spyOn(HTMLSpanElement.prototype, "getBoundingClientRect").mockReturnValue({
    width: 600,
  } as DOMRect);
});
afterEach(() => vi.restoreAllMocks());

const view = () => screen.getByTestId("export-code");
const drawn = () =>
  [...view().querySelectorAll<HTMLElement>("[data-line]")].map((l) => ({
    number: Number(l.dataset.line),
    text: l.textContent,
  }));
const scrollTo = (top: number, left = 0) => {
  view().scrollTop = top;
  view().scrollLeft = left;
  fireEvent.scroll(view());
};

describe("CodeView", () => {
  it("draws only the lines around the view, numbered as in the whole text", () => {
    const text = Array.from({ length: 5000 }, (_, i) => `# line ${i + 1}`).join("\n");
    render(<CodeView text={text} language="curl" />);
    const first = drawn();
    expect(first[0]).toEqual({ number: 1, text: "# line 1" });
    expect(first.length).toBeLessThan(100);
    // The scroll area still spans every line.
    expect(
      parseFloat((view().firstElementChild!.nextElementSibling as HTMLElement).style.height),
    ).toBeGreaterThan(5000 * LINE_HEIGHT);

    scrollTo(2500 * LINE_HEIGHT);
    const later = drawn();
    expect(later.length).toBeLessThan(100);
    expect(later.map((l) => l.number)).toContain(2501);
    expect(later.every((l) => l.text === `# line ${l.number}`)).toBe(true);
  });

  it("draws a very long line only around the view, coloured as the whole line", () => {
    const body = "<b>" + "a 1 ".repeat(10_000) + "</b>";
    const line = `  -d "${body}" \\`;
    render(<CodeView text={"curl -X POST \\\n" + line} language="curl" />);
    // Scrolled far into the body: what is drawn is the line's own text there.
    scrollTo(0, 20_000);
    const [, long] = drawn();
    expect(long.text!.length).toBeLessThan(3 * LONG_LINE);
    expect(line).toContain(long.text!);
    const shown = view().querySelector('[data-line="2"]')!;
    // Inside the string literal that opened long before the view.
    expect(shown.querySelector(".hl-number")).not.toBeNull();
    expect(shown.querySelector(".hl-string")).not.toBeNull();
    // The end of the line, markup characters included, stays text.
    scrollTo(0, line.length * 6 - 200);
    expect(drawn()[1].text!.endsWith('</b>" \\')).toBe(true);
    expect(view().querySelector("b")).toBeNull();
  });
});

describe("markupOf", () => {
  it("gives any stretch of a line the classes the whole line shows there, escaped", () => {
    const line = `fetch("http://api/<x>", { retries: 3 }) // let`;
    const whole = highlightLine(line, "#");
    const pieces = piecesOf(whole);
    expect(pieces.map((p) => p.text).join("")).toBe(line);
    const probe = document.createElement("div");
    for (const [from, to] of [
      [0, line.length],
      [10, 20],
      [7, 8],
      [29, 40],
    ]) {
      probe.innerHTML = markupOf(pieces, { from, to });
      expect(probe.textContent).toBe(line.slice(from, to));
      expect(probe.querySelector("x")).toBeNull();
    }
    probe.innerHTML = markupOf(pieces, { from: 10, to: 20 });
    expect([...probe.children].every((c) => c.className.startsWith("hl-string"))).toBe(true);
    probe.innerHTML = markupOf(pieces, { from: 35, to: 37 });
    expect(probe.querySelector(".hl-number")?.textContent).toBe("3");
  });
});
