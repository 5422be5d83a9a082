// Long texts are shown by rows: each line is cut into rows of a fixed number
// of characters (the width of the box in a monospace font), and only the rows
// in view are drawn. Laying out a whole answer of megabytes at once froze the
// page for a minute and took gigabytes; rows cost what is on screen.
//
// Finding row i means knowing where it starts, which depends on every line
// before it. The index walks the text once, in slices the caller schedules,
// and keeps a mark every MARK_EVERY lines; a lookup starts at the nearest
// mark and walks at most that many lines. The text itself is never copied.

export type Tone = "same" | "added" | "removed";

export type Row = {
  text: string;
  /** A diff's line kind; null for a body's rows. */
  tone: Tone | null;
  /** The last row of its line (copying the shown rows puts a line break after it). */
  endsLine: boolean;
};

/** One line to show: `source` from `start` to `end`, after a one-character prefix, if any. */
type Line = { source: string; start: number; end: number; prefix: string; tone: Tone | null };

const MARK_EVERY = 64;

export abstract class RowIndex {
  /** Rows found so far. */
  rows = 0;
  complete = false;
  private marks: Float64Array;
  private markCount = 0;
  private readonly state: number[];
  private steps = 0;
  private markedAt = -1;

  constructor(readonly cols: number) {
    this.state = this.start();
    this.marks = new Float64Array(64 * (1 + this.state.length));
  }

  /** Where the walk begins. */
  protected abstract start(): number[];
  /** The lines of one step from `state` (which it advances), or null at the end. */
  protected abstract step(state: number[]): Line[] | null;

  private rowsOf(line: Line): number {
    return Math.max(1, Math.ceil((line.prefix.length + line.end - line.start) / this.cols));
  }

  private mark(): void {
    const width = 1 + this.state.length;
    if ((this.markCount + 1) * width > this.marks.length) {
      const grown = new Float64Array(this.marks.length * 2);
      grown.set(this.marks);
      this.marks = grown;
    }
    const at = this.markCount++ * width;
    this.marks[at] = this.rows;
    for (let k = 0; k < this.state.length; k++) this.marks[at + 1 + k] = this.state[k];
  }

  /**
   * Walks on until `deadline` (a `performance.now()` time) or the end, at
   * least one line each call; answers whether it ended.
   */
  extend(deadline: number): boolean {
    let moved = false;
    while (!this.complete) {
      if (this.steps % MARK_EVERY === 0) {
        if (moved && performance.now() > deadline) break;
        if (this.markedAt !== this.steps) {
          this.mark();
          this.markedAt = this.steps;
        }
      }
      moved = true;
      const lines = this.step(this.state);
      if (lines === null) {
        this.complete = true;
        break;
      }
      this.steps++;
      for (const line of lines) this.rows += this.rowsOf(line);
    }
    return this.complete;
  }

  /** Up to `count` rows from row `first` on, as far as the index has gone. */
  rowsFrom(first: number, count: number): Row[] {
    const out: Row[] = [];
    if (first >= this.rows || count <= 0 || this.markCount === 0) return out;
    // The last mark at or before `first`.
    const width = 1 + this.state.length;
    let lo = 0;
    let hi = this.markCount - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.marks[mid * width] <= first) lo = mid;
      else hi = mid - 1;
    }
    let row = this.marks[lo * width];
    const state = Array.from(this.marks.subarray(lo * width + 1, (lo + 1) * width));
    const end = Math.min(this.rows, first + count);
    while (row < end) {
      const lines = this.step(state);
      if (lines === null) break;
      for (const line of lines) {
        const n = this.rowsOf(line);
        for (let k = Math.max(0, first - row); k < n && row + k < end; k++)
          out.push(this.cut(line, k, k === n - 1));
        row += n;
      }
    }
    return out;
  }

  private cut(line: Line, k: number, endsLine: boolean): Row {
    const { source, start, end, prefix, tone } = line;
    const from = k * this.cols;
    const to = Math.min(prefix.length + end - start, from + this.cols);
    const head = from < prefix.length ? prefix.slice(from, to) : "";
    const body = source.slice(
      start + Math.max(0, from - prefix.length),
      start + Math.max(0, to - prefix.length),
    );
    return { text: head + body, tone, endsLine };
  }
}

/** End of the line that starts at `from`, and where the next one starts. */
function lineAt(text: string, from: number): [end: number, next: number] {
  const feed = text.indexOf("\n", from);
  return feed < 0 ? [text.length, text.length + 1] : [feed, feed + 1];
}

/** A carriage return before the line feed shows as nothing. */
const shownEnd = (text: string, start: number, end: number) =>
  end > start && text.charCodeAt(end - 1) === 13 ? end - 1 : end;

/** The rows of one text, line after line (a text ending in a line feed has an empty last line). */
export class TextRows extends RowIndex {
  constructor(
    private readonly text: string,
    cols: number,
  ) {
    super(cols);
  }

  protected start(): number[] {
    return [0];
  }

  protected step(state: number[]): Line[] | null {
    const start = state[0];
    if (start > this.text.length) return null;
    const [end, next] = lineAt(this.text, start);
    state[0] = next;
    return [
      { source: this.text, start, end: shownEnd(this.text, start, end), prefix: "", tone: null },
    ];
  }
}

const PREFIX: Record<Tone, string> = { same: " ", added: "+", removed: "-" };

/**
 * The rows of the line diff of two texts, line by line at the same position:
 * a line only on the right is added, one only on the left removed, equal lines
 * the same, and differing lines the left removed followed by the right added.
 */
export class DiffRows extends RowIndex {
  constructor(
    private readonly left: string,
    private readonly right: string,
    cols: number,
  ) {
    super(cols);
  }

  protected start(): number[] {
    return [0, 0];
  }

  private line(source: string, start: number, end: number, tone: Tone): Line {
    return { source, start, end: shownEnd(source, start, end), prefix: PREFIX[tone], tone };
  }

  protected step(state: number[]): Line[] | null {
    const { left, right } = this;
    const [l, r] = state;
    const hasLeft = l <= left.length;
    const hasRight = r <= right.length;
    if (!hasLeft && !hasRight) return null;
    const [le, lNext] = hasLeft ? lineAt(left, l) : [0, l];
    const [re, rNext] = hasRight ? lineAt(right, r) : [0, r];
    state[0] = lNext;
    state[1] = rNext;
    if (!hasLeft) return [this.line(right, r, re, "added")];
    if (!hasRight) return [this.line(left, l, le, "removed")];
    const same =
      (left === right && l === r) ||
      (le - l === re - r && left.slice(l, le) === right.slice(r, re));
    return same
      ? [this.line(left, l, le, "same")]
      : [this.line(left, l, le, "removed"), this.line(right, r, re, "added")];
  }
}
