// Colouring of the exported text as markup. The text is read once, left to
// right, and every piece of it is escaped as it is written out, so nothing
// the canvas holds can become markup and no added tag is ever read again.
import { exportLanguage, type LanguageKey } from "./buildExportText";

const KEYWORDS = new Set(
  (
    "import from def return if else for while in async await let const var function class new " +
    "try catch throw yield typeof instanceof void delete switch case break continue fn mut pub " +
    "struct enum impl trait use mod match where as ref move Result Some None Ok Err"
  ).split(" "),
);

const escapeHtml = (text: string) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

const span = (cls: string, inner: string) => `<span class="${cls}">${inner}</span>`;

const isWordChar = (c: number) =>
  (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95;
const isDigit = (c: number) => c >= 48 && c <= 57;

const allDigits = (text: string, from: number, to: number) => {
  for (let k = from; k < to; k++) if (!isDigit(text.charCodeAt(k))) return false;
  return true;
};

/**
 * Words and whole numbers of text[from, to), marked; everything else escaped.
 * Every test looks at the characters in place, never at a copy of the rest of
 * the text, so a line is read once however many numbers it holds.
 */
function markWords(out: string[], text: string, from: number, to: number): void {
  let i = from;
  while (i < to) {
    if (!isWordChar(text.charCodeAt(i))) {
      const start = i;
      while (i < to && !isWordChar(text.charCodeAt(i))) i++;
      out.push(escapeHtml(text.slice(start, i)));
      continue;
    }
    const start = i;
    while (i < to && isWordChar(text.charCodeAt(i))) i++;
    const word = text.slice(start, i);
    if (KEYWORDS.has(word)) {
      out.push('<span class="hl-keyword">', word, "</span>");
    } else if (allDigits(text, start, i)) {
      // A fraction belongs to the number only when it too ends the word.
      let end = i;
      if (i + 1 < to && text.charCodeAt(i) === 46 && isDigit(text.charCodeAt(i + 1))) {
        end = i + 1;
        while (end < to && isDigit(text.charCodeAt(end))) end++;
        if (end < to && isWordChar(text.charCodeAt(end))) end = i;
      }
      out.push('<span class="hl-number">', text.slice(start, end), "</span>");
      i = end;
    } else {
      out.push(word);
    }
  }
}

/** The end of the string literal opened at `start`, or -1 when the line does not close it. */
function closingQuote(line: string, start: number): number {
  const quote = line[start];
  for (let i = start + 1; i < line.length; i++) {
    if (line[i] === "\\") i++;
    else if (line[i] === quote) return i;
  }
  return -1;
}

/** One line of the text as markup, its comment lines known by `commentMark`. */
export function highlightLine(line: string, commentMark: string): string {
  const lead = /^[ \t]*/.exec(line)![0];
  if (line.startsWith(commentMark, lead.length)) {
    const markEnd = lead.length + commentMark.length;
    return (
      span("hl-comment", escapeHtml(line.slice(0, markEnd))) +
      span("hl-comment-text", escapeHtml(line.slice(markEnd)))
    );
  }
  // A quote that finds no partner finds none from any later quote of its
  // kind either (the search from there runs in step with the first one), so
  // each kind is searched to the end of the line at most once.
  const unclosed = new Set<string>();
  const out: string[] = [];
  let plainStart = 0;
  for (let i = 0; i < line.length; i++) {
    const quote = line[i];
    if (quote !== '"' && quote !== "'" && quote !== "`") continue;
    if (unclosed.has(quote)) continue;
    const end = closingQuote(line, i);
    if (end < 0) {
      unclosed.add(quote);
      continue;
    }
    markWords(out, line, plainStart, i);
    out.push('<span class="hl-string">');
    markWords(out, line, i, end + 1);
    out.push("</span>");
    plainStart = end + 1;
    i = end;
  }
  markWords(out, line, plainStart, line.length);
  return out.join("");
}

/** The text as markup: string literals, keywords, numbers and comment lines in their classes. */
export function highlightCode(text: string, languageKey: LanguageKey): string {
  const mark = exportLanguage(languageKey).commentMark;
  return text
    .split("\n")
    .map((line) => highlightLine(line, mark))
    .join("\n");
}
