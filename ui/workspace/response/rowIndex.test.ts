import { diffLines } from "./diffLines";
import { DiffRows, TextRows, type RowIndex } from "./rowIndex";

/** Every row, built in slices that stop at once: the index must resume where it left off. */
function allRows(index: RowIndex): string[] {
  while (!index.extend(-Infinity));
  return index.rowsFrom(0, index.rows).map((r) => r.text);
}

/** The rows a line gives when cut every `cols` characters (an empty line is one row). */
const cut = (line: string, cols: number) =>
  line === "" ? [""] : (line.match(new RegExp(`[^]{1,${cols}}`, "g")) as string[]);

describe("TextRows", () => {
  it("cuts lines into rows of the box's width and marks each line's last row", () => {
    const index = new TextRows("ab\ncdefg\r\n\nxyz", 3);
    index.extend(Infinity);
    expect(index.rowsFrom(0, 99)).toEqual([
      { text: "ab", tone: null, endsLine: true },
      { text: "cde", tone: null, endsLine: false },
      // The carriage return of a CRLF line end shows as nothing.
      { text: "fg", tone: null, endsLine: true },
      { text: "", tone: null, endsLine: true },
      { text: "xyz", tone: null, endsLine: true },
    ]);
    const empty = new TextRows("", 40);
    expect(allRows(empty)).toEqual([""]);
  });

  it("finds any row of a long text from its marks, however the walk was sliced", () => {
    const lines = Array.from({ length: 1500 }, (_, i) => "línea " + i + " " + "x".repeat(i % 23));
    const text = lines.join("\n") + "\n";
    const cols = 7;
    const expected = [...lines, ""].flatMap((l) => cut(l, cols));
    const index = new TextRows(text, cols);
    expect(index.extend(-Infinity)).toBe(false);
    expect(allRows(index)).toEqual(expected);
    for (const first of [0, 1, 63, 64, 65, 1000, 3000, expected.length - 2])
      expect(index.rowsFrom(first, 5).map((r) => r.text)).toEqual(expected.slice(first, first + 5));
    expect(index.rowsFrom(expected.length, 5)).toEqual([]);
  });

  it("keeps one long line whole across its rows", () => {
    const text = "0123456789".repeat(10_000);
    const index = new TextRows(text, 40);
    index.extend(Infinity);
    expect(index.rows).toBe(2500);
    expect(index.rowsFrom(1234, 1)[0].text).toBe(text.slice(1234 * 40, 1235 * 40));
    expect(
      index
        .rowsFrom(0, 2500)
        .map((r) => r.text)
        .join(""),
    ).toBe(text);
  });
});

describe("DiffRows", () => {
  // The rows must be exactly the line diff's lines, prefixed and cut to the width.
  it.each([
    ["three and four lines", "a\nb\nc", "a\nb\nX\nd"],
    ["a longer left side", "a\nb\nlong line here", "a"],
    ["the same text", '{\n  "a": 1\n}', '{\n  "a": 1\n}'],
    ["empty against text", "", "uno\ndos"],
  ])("gives the line diff's lines: %s", (_, left, right) => {
    const cols = 4;
    const expected = diffLines(left, right).flatMap((l) =>
      cut((l.type === "added" ? "+" : l.type === "removed" ? "-" : " ") + l.line, cols).map(
        (text) => ({ text, tone: l.type }),
      ),
    );
    const index = new DiffRows(left, right, cols);
    allRows(index);
    expect(index.rowsFrom(0, index.rows).map(({ text, tone }) => ({ text, tone }))).toEqual(
      expected,
    );
  });

  it("finds rows far into a long diff", () => {
    const left = Array.from({ length: 800 }, (_, i) => "l" + i).join("\n");
    const right = Array.from({ length: 900 }, (_, i) => (i % 3 ? "l" + i : "r" + i)).join("\n");
    const expected = diffLines(left, right).map(
      (l) => (l.type === "added" ? "+" : l.type === "removed" ? "-" : " ") + l.line,
    );
    const index = new DiffRows(left, right, 80);
    allRows(index);
    expect(index.rowsFrom(700, 300).map((r) => r.text)).toEqual(expected.slice(700, 1000));
  });
});
