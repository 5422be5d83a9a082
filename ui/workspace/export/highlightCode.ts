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

const WORD = /[A-Za-z0-9_]/;

/** Words and whole numbers of a stretch of text, marked; everything else escaped. */
function markWords(text: string): string {
  let out = "";
  let i = 0;
  while (i < text.length) {
    if (!WORD.test(text[i])) {
      const start = i;
      while (i < text.length && !WORD.test(text[i])) i++;
      out += escapeHtml(text.slice(start, i));
      continue;
    }
    const start = i;
    while (i < text.length && WORD.test(text[i])) i++;
    const word = text.slice(start, i);
    if (KEYWORDS.has(word)) {
      out += span("hl-keyword", word);
    } else if (/^\d+$/.test(word)) {
      // A fraction belongs to the number only when it too ends the word.
      const fraction = /^\.(\d+)/.exec(text.slice(i));
      const after = fraction ? text[i + fraction[0].length] : undefined;
      if (fraction && (after === undefined || !WORD.test(after))) {
        out += span("hl-number", word + fraction[0]);
        i += fraction[0].length;
      } else {
        out += span("hl-number", word);
      }
    } else {
      out += word;
    }
  }
  return out;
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

function highlightLine(line: string, commentMark: string): string {
  const lead = /^[ \t]*/.exec(line)![0];
  if (line.startsWith(commentMark, lead.length)) {
    const markEnd = lead.length + commentMark.length;
    return (
      span("hl-comment", escapeHtml(line.slice(0, markEnd))) +
      span("hl-comment-text", escapeHtml(line.slice(markEnd)))
    );
  }
  let out = "";
  let plainStart = 0;
  for (let i = 0; i < line.length; i++) {
    if (line[i] !== '"' && line[i] !== "'" && line[i] !== "`") continue;
    const end = closingQuote(line, i);
    if (end < 0) continue;
    out += markWords(line.slice(plainStart, i));
    out += span("hl-string", markWords(line.slice(i, end + 1)));
    plainStart = end + 1;
    i = end;
  }
  return out + markWords(line.slice(plainStart));
}

/** The text as markup: string literals, keywords, numbers and comment lines in their classes. */
export function highlightCode(text: string, languageKey: LanguageKey): string {
  const mark = exportLanguage(languageKey).commentMark;
  return text
    .split("\n")
    .map((line) => highlightLine(line, mark))
    .join("\n");
}
