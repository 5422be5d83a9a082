// @vitest-environment node
import { writtenBytes, writtenSize } from "./jsonSize";

describe("writtenBytes", () => {
  it("counts the characters of the text written indented by two spaces", () => {
    // Small random values with shared members, against the text itself.
    let seed = 11;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const shared = { s: "x", list: [1, [], {}] };
    const value = (level: number): unknown => {
      const pick = random(level > 3 ? 4 : 7);
      if (pick === 0) return random(2) === 0 ? null : "text" + random(99);
      if (pick === 1) return random(1000) / 8;
      if (pick === 2) return random(2) === 0;
      if (pick === 3) return shared;
      if (pick === 4) return [];
      if (pick === 5) return Array.from({ length: random(4) }, () => value(level + 1));
      return Object.fromEntries(
        Array.from({ length: random(4) }, (_, i) => ["k" + i, value(level + 1)]),
      );
    };
    for (let i = 0; i < 300; i++) {
      const v = value(0);
      expect(writtenBytes(v, Infinity, 100)).toBe(JSON.stringify(v, null, 2).length);
    }
  });

  it("is past the limit when only the indentation passes it", () => {
    // Compact, this is 2 + 2 × 1,000 characters; indented, 1,000 lines
    // of 1,000 blanks.
    let deep: unknown = [];
    for (let i = 0; i < 1000; i++) deep = [deep];
    expect(writtenSize(deep, Infinity, 2000)).toBe(1001);
    expect(JSON.stringify(deep).length).toBe(2002);
    expect(writtenBytes(deep, 100_000, 2000)).toBe(Infinity);
    expect(writtenBytes(deep, 3_000_000, 2000)).toBe(JSON.stringify(deep, null, 2).length);
  });
});
