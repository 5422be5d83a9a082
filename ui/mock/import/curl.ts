// A cURL command line, read for what the new-API form needs: method,
// address path, headers and body, as curl would see them once the shell has
// passed them on.

export type CurlRequest = {
  method: string;
  /** The address's path without its leading "/" (empty for "/"). */
  url: string;
  headers: { key: string; value: string }[];
  body: string;
};

const isBlank = (ch: string) => ch === " " || ch === "\t" || ch === "\n" || ch === "\r";

/** What a backslash escape means inside $'...'. */
const ansiEscapes: Record<string, string> = {
  n: "\n",
  t: "\t",
  r: "\r",
  a: "\x07",
  b: "\b",
  e: "\x1b",
  E: "\x1b",
  f: "\f",
  v: "\v",
  "\\": "\\",
  "'": "'",
  '"': '"',
  "?": "?",
};

/**
 * Reads one $'...' escape at `i` (just past the backslash): the text it
 * stands for and where reading goes on.
 */
function ansiEscape(text: string, i: number): [string, number] {
  const ch = text[i];
  if (ch === undefined) return ["\\", i];
  if (ch in ansiEscapes) return [ansiEscapes[ch], i + 1];
  const hex = { x: 2, u: 4, U: 8 }[ch];
  if (hex !== undefined) {
    const digits = /^[0-9a-fA-F]+/.exec(text.slice(i + 1, i + 1 + hex))?.[0];
    if (digits) {
      const code = parseInt(digits, 16);
      return [code <= 0x10ffff ? String.fromCodePoint(code) : "", i + 1 + digits.length];
    }
  } else if (ch >= "0" && ch <= "7") {
    const digits = /^[0-7]{1,3}/.exec(text.slice(i, i + 3))![0];
    return [String.fromCharCode(parseInt(digits, 8) & 0xff), i + digits.length];
  }
  return ["\\" + ch, i + 1];
}

/**
 * Splits a command line into words as a POSIX shell does: single quotes keep
 * everything (so `'\''` writes one quotation mark), double quotes keep all
 * but a backslash before `"`, `\`, `$` or a backtick, $'...' reads C escapes,
 * and outside quotes a backslash keeps the next character. Quoted parts join
 * the characters around them; an empty quoted word is an empty argument; an
 * unclosed quotation runs to the end.
 */
function shellWords(text: string): string[] {
  const words: string[] = [];
  let word = "";
  let started = false;
  let i = 0;
  while (i < text.length) {
    const ch = text[i];
    if (isBlank(ch)) {
      if (started) words.push(word);
      word = "";
      started = false;
      i++;
      continue;
    }
    started = true;
    if (ch === "'") {
      const end = text.indexOf("'", i + 1);
      word += text.slice(i + 1, end < 0 ? text.length : end);
      i = end < 0 ? text.length : end + 1;
    } else if (ch === '"') {
      for (i++; i < text.length && text[i] !== '"'; i++) {
        if (text[i] === "\\" && i + 1 < text.length && '"\\$`'.includes(text[i + 1])) i++;
        word += text[i];
      }
      i++;
    } else if (ch === "$" && text[i + 1] === "'") {
      for (i += 2; i < text.length && text[i] !== "'";) {
        if (text[i] === "\\") {
          const [piece, next] = ansiEscape(text, i + 1);
          word += piece;
          i = next;
        } else {
          word += text[i++];
        }
      }
      i++;
    } else if (ch === "\\" && i + 1 < text.length) {
      word += text[i + 1];
      i += 2;
    } else {
      word += ch;
      i++;
    }
  }
  if (started) words.push(word);
  return words;
}

/**
 * Splits a line written for Windows' cmd: cmd first drops each caret that
 * escapes the next character outside its double quotes, then the program's
 * runtime splits the rest: double quotes group, a backslash escapes a
 * quotation mark (backslashes before one are halved), and other backslashes
 * are kept, so Windows paths survive.
 */
function cmdWords(text: string): string[] {
  let line = "";
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === '"') quoted = !quoted;
    if (ch === "^" && !quoted && i + 1 < text.length) line += text[++i];
    else line += ch;
  }
  const words: string[] = [];
  let word = "";
  let started = false;
  quoted = false;
  for (let i = 0; i < line.length; i++) {
    const ch = line[i];
    if (ch === "\\") {
      let end = i;
      while (line[end] === "\\") end++;
      const run = end - i;
      if (line[end] === '"') {
        word += "\\".repeat(run >> 1);
        if (run % 2 === 1) word += '"';
        else quoted = !quoted;
        i = end;
      } else {
        word += "\\".repeat(run);
        i = end - 1;
      }
      started = true;
    } else if (ch === '"') {
      // Two quotation marks inside quotes stand for one.
      if (quoted && line[i + 1] === '"') word += line[++i];
      else quoted = !quoted;
      started = true;
    } else if (isBlank(ch) && !quoted) {
      if (started) words.push(word);
      word = "";
      started = false;
    } else {
      word += ch;
      started = true;
    }
  }
  if (started) words.push(word);
  return words;
}

/** Short options of curl that take an argument; the others are switches. */
const shortWithArgument = new Set("AbcCdDeEFHKmoPQrtTuUwxXyYz");

/**
 * Long options of curl that take the next word as their argument (besides
 * those read below): that word is never the address.
 */
const longWithArgument = new Set([
  "--user",
  "--output",
  "--user-agent",
  "--referer",
  "--cookie",
  "--cookie-jar",
  "--upload-file",
  "--proxy",
  "--proxy-user",
  "--proxy-header",
  "--write-out",
  "--max-time",
  "--connect-timeout",
  "--cert",
  "--cert-type",
  "--key",
  "--key-type",
  "--pass",
  "--cacert",
  "--capath",
  "--range",
  "--config",
  "--resolve",
  "--connect-to",
  "--retry",
  "--retry-delay",
  "--retry-max-time",
  "--max-redirs",
  "--max-filesize",
  "--limit-rate",
  "--oauth2-bearer",
  "--aws-sigv4",
  "--dump-header",
  "--interface",
  "--local-port",
  "--continue-at",
  "--speed-limit",
  "--speed-time",
  "--time-cond",
  "--trace",
  "--trace-ascii",
  "--stderr",
  "--output-dir",
  "--unix-socket",
  "--abstract-unix-socket",
  "--url-query",
  "--request-target",
  "--variable",
  "--netrc-file",
  "--proto",
  "--proto-redir",
  "--quote",
  "--telnet-option",
  "--ftp-port",
]);

/** Options that name the request's method or give its body, by one name each. */
const optionNames: Record<string, string> = {
  "-X": "request",
  "--request": "request",
  "-H": "header",
  "--header": "header",
  "-d": "data",
  "--data": "data",
  "--data-ascii": "data",
  "--data-binary": "data",
  "--data-raw": "data",
  "--data-urlencode": "data-urlencode",
  "--json": "json",
  "-F": "form",
  "--form": "form",
  "--form-string": "form",
  "-G": "get",
  "--get": "get",
  "-I": "head",
  "--head": "head",
  "-T": "upload",
  "--upload-file": "upload",
  "--url": "url",
};

/** Percent-encodes as curl does: everything but letters, digits and "-._~". */
const curlEscape = (text: string) =>
  encodeURIComponent(text).replace(
    /[!'()*]/g,
    (ch) => "%" + ch.charCodeAt(0).toString(16).toUpperCase(),
  );

/** A --data-urlencode argument as sent: "name=value" keeps its name; "@file" is a file. */
function urlEncodedData(arg: string): string {
  const mark = arg.search(/[=@]/);
  if (mark >= 0 && arg[mark] === "@") return arg;
  if (mark < 0) return curlEscape(arg);
  return (mark > 0 ? arg.slice(0, mark) + "=" : "") + curlEscape(arg.slice(mark + 1));
}

/** A run of percent-encoded bytes of non-ASCII characters, shown as typed. */
const encodedNonAscii = /(?:%[89a-f][0-9a-f])+/gi;

function pathAsTyped(pathname: string): string {
  return pathname.replace(encodedNonAscii, (run) => {
    try {
      return decodeURIComponent(run);
    } catch {
      return run;
    }
  });
}

const isProgram = (word: string) => /^curl(\.exe)?$/i.test(word);
const hasScheme = (word: string) => word.startsWith("http://") || word.startsWith("https://");

/**
 * The request a cURL command makes, or null when the text is another program's
 * command or names no http(s) address. Lines continue as the shells write
 * it: a backslash (POSIX shells), a caret (Windows' cmd, whose escapes are
 * then read as cmd reads them) or a backtick (PowerShell) before the line
 * break. An address without a scheme is read as http, as curl does, unless
 * the command also names one with a scheme.
 *
 * The method is curl's: the one given with -X when there is one, else HEAD
 * for -I, GET for -G (which sends the data in the query instead of the
 * body), PUT for an upload, POST when the command sends data or a form.
 */
export function parseCurl(text: string): CurlRequest | null {
  // cmd's own escapes: a caret before the line break, or a word that opens
  // with an escaped quotation mark (as browsers copy a body for cmd).
  const forCmd = /\^\r?\n|(?:^|\s)\^"/.test(text);
  const joined = text.replace(forCmd ? /\^\r?\n/g : /[\\^\x60]\r?\n/g, " ").trim();
  const words = forCmd ? cmdWords(joined) : shellWords(joined);
  const program = words[0] ?? "";
  if (!isProgram(program) && !program.startsWith("-") && !hasScheme(program)) return null;

  let method: string | null = null;
  let address: string | null = null;
  let bare: string | null = null;
  let asGet = false;
  let asHead = false;
  let upload = false;
  let json = false;
  const headers: CurlRequest["headers"] = [];
  let body = "";
  let hasBody = false;
  const addData = (data: string, joiner: string) => {
    body = hasBody ? body + joiner + data : data;
    hasBody = true;
  };

  const apply = (name: string, arg: string) => {
    switch (name) {
      case "request":
        method = arg.toUpperCase() || null;
        break;
      case "header": {
        const colon = arg.indexOf(":");
        if (colon > 0) {
          headers.push({ key: arg.slice(0, colon).trim(), value: arg.slice(colon + 1).trim() });
        }
        break;
      }
      case "data":
        addData(arg, "&");
        break;
      case "data-urlencode":
        addData(urlEncodedData(arg), "&");
        break;
      case "json":
        // Pieces of JSON are sent one after the other, as written.
        addData(arg, "");
        json = true;
        break;
      case "form":
        addData(arg, "&");
        break;
      case "upload":
        upload = true;
        break;
      case "url":
        if (hasScheme(arg)) address = arg;
        else if (!arg.includes("://")) bare = arg;
        break;
    }
  };
  const flag = (name: string) => {
    if (name === "get") asGet = true;
    if (name === "head") asHead = true;
  };

  for (let i = isProgram(program) ? 1 : 0; i < words.length; i++) {
    const word = words[i];
    if (word === "--next" || word === "-:") break;
    if (word.startsWith("--")) {
      const name = optionNames[word];
      if (name === "get" || name === "head") flag(name);
      else if (name) apply(name, words[++i] ?? "");
      else if (longWithArgument.has(word)) i++;
    } else if (word.startsWith("-") && word.length > 1) {
      // Switches may share one word ("-sSL"), and the last option of it may
      // carry its argument joined ("-XPOST", "-d{...}").
      for (let j = 1; j < word.length; j++) {
        const letter = word[j];
        const name = optionNames["-" + letter];
        if (!shortWithArgument.has(letter)) {
          if (name) flag(name);
          continue;
        }
        const arg = j + 1 < word.length ? word.slice(j + 1) : (words[++i] ?? "");
        if (name) apply(name, arg);
        break;
      }
    } else if (hasScheme(word)) {
      address = word;
    } else if (!word.includes("://") && word !== "") {
      bare = word;
    }
  }

  // Only a word that names a host (a dotted name, a port, localhost or an
  // IPv6 address) counts: "api/x" is more likely a path typed alone.
  if (address === null && bare !== null && /^(?:localhost|\[|[^/]*[.:])/i.test(bare)) {
    address = "http://" + bare;
  }
  if (address === null) return null;
  let path: string;
  try {
    path = new URL(address).pathname;
  } catch {
    return null;
  }

  if (json) {
    const named = (key: string) => headers.some((h) => h.key.toLowerCase() === key);
    if (!named("content-type")) headers.push({ key: "Content-Type", value: "application/json" });
    if (!named("accept")) headers.push({ key: "Accept", value: "application/json" });
  }
  const implied = asHead ? "HEAD" : asGet ? "GET" : upload ? "PUT" : hasBody ? "POST" : "GET";
  return {
    method: method ?? implied,
    url: path === "/" ? "" : pathAsTyped(path).replace(/^\//, ""),
    headers,
    // With -G the data goes in the query, which the path leaves out.
    body: asGet ? "" : body,
  };
}
