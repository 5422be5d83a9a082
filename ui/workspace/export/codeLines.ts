// What the code view draws of a long text: the lines in view, and of a line
// too long to draw whole, the stretch in view, coloured as the whole line is.

/** One line of code, in pixels. */
export const LINE_HEIGHT = 20;
/** Lines drawn above and below the view, so that a scroll shows drawn lines. */
const OVERSCAN = 30;
/** Lines drawn before the view's size is known. */
const FIRST_SCREEN = 200;
/** A line longer than this is drawn only around the view. */
export const LONG_LINE = 2000;
/** Characters drawn left and right of the view on a long line. */
const LINE_SLACK = 600;

export type Span = { from: number; to: number };

/** The lines [from, to) to draw for a view `height` pixels tall scrolled `top` pixels down. */
export function linesInView(top: number, height: number, count: number): Span {
  if (height <= 0) return { from: 0, to: Math.min(count, FIRST_SCREEN) };
  const from = Math.max(0, Math.floor(top / LINE_HEIGHT) - OVERSCAN);
  return { from, to: Math.min(count, Math.ceil((top + height) / LINE_HEIGHT) + OVERSCAN) };
}

/**
 * The characters [from, to) to draw of a line `length` long whose text
 * starts `left` characters into the view and runs over `width` characters;
 * the whole line when it is short, or when the width is not known.
 */
export function charsInView(length: number, left: number, width: number): Span {
  if (length <= LONG_LINE || width <= 0) return { from: 0, to: length };
  const from = Math.max(0, Math.floor(left) - LINE_SLACK);
  return { from, to: Math.min(length, Math.ceil(left + width) + LINE_SLACK) };
}

type Piece = { text: string; cls: string | null };

const unescape = (text: string) =>
  text.replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&");
const escape = (text: string) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

const OPEN = '<span class="';
const CLOSE = "</span>";

/**
 * The pieces of one line's markup (as highlightLine writes it: escaped text
 * and class spans, nested in strings), each with the class it shows in.
 */
export function piecesOf(markup: string): Piece[] {
  const pieces: Piece[] = [];
  const classes: string[] = [];
  let i = 0;
  while (i < markup.length) {
    if (markup.startsWith(OPEN, i)) {
      const end = markup.indexOf('">', i);
      classes.push(markup.slice(i + OPEN.length, end));
      i = end + 2;
    } else if (markup.startsWith(CLOSE, i)) {
      classes.pop();
      i += CLOSE.length;
    } else {
      let end = markup.indexOf("<", i);
      if (end < 0) end = markup.length;
      pieces.push({ text: unescape(markup.slice(i, end)), cls: classes.at(-1) ?? null });
      i = end;
    }
  }
  return pieces;
}

/** The markup of characters [from, to) of a line cut into `pieces`. */
export function markupOf(pieces: Piece[], { from, to }: Span): string {
  const out: string[] = [];
  let at = 0;
  for (const piece of pieces) {
    const end = at + piece.text.length;
    if (end > from && at < to) {
      const text = escape(piece.text.slice(Math.max(0, from - at), Math.min(to, end) - at));
      out.push(piece.cls ? `<span class="${piece.cls}">${text}</span>` : text);
    }
    at = end;
    if (at >= to) break;
  }
  return out.join("");
}
