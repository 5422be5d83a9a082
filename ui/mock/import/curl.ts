// A cURL command line, read for what the new-API form needs: method,
// address path, headers and body.

export type CurlRequest = {
  method: string;
  /** The address's path without its leading "/" (empty for "/"). */
  url: string;
  headers: { key: string; value: string }[];
  body: string;
};

/**
 * Splits a command line into words. Quotes group (the same mark closes them;
 * nothing inside is an escape) and join onto the characters around them, as
 * in a shell; an unclosed quotation runs to the end. Empty words vanish.
 */
function curlTokens(text: string): string[] {
  const tokens: string[] = [];
  let token = "";
  let quote: string | null = null;
  for (const ch of text) {
    if (quote !== null) {
      if (ch === quote) quote = null;
      else token += ch;
    } else if (ch === "'" || ch === '"') {
      quote = ch;
    } else if (/\s/.test(ch)) {
      if (token !== "") tokens.push(token);
      token = "";
    } else {
      token += ch;
    }
  }
  if (token !== "") tokens.push(token);
  return tokens;
}

/**
 * Options of curl that take the next word as their argument (besides -X, -H
 * and the data options read below): that word is never the address.
 */
const optionsWithArgument = new Set([
  "-u",
  "--user",
  "-o",
  "--output",
  "-A",
  "--user-agent",
  "-e",
  "--referer",
  "-b",
  "--cookie",
  "-c",
  "--cookie-jar",
  "-F",
  "--form",
  "--form-string",
  "-T",
  "--upload-file",
  "-x",
  "--proxy",
  "-U",
  "--proxy-user",
  "-w",
  "--write-out",
  "-m",
  "--max-time",
  "--connect-timeout",
  "-E",
  "--cert",
  "--key",
  "--cacert",
  "-r",
  "--range",
  "-K",
  "--config",
  "--resolve",
  "--retry",
  "--max-redirs",
  "--limit-rate",
  "--oauth2-bearer",
  "--data-binary",
  "--data-urlencode",
  "--data-ascii",
  "--json",
  "-D",
  "--dump-header",
  "--interface",
  "-Y",
  "-y",
  "-z",
]);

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

/**
 * The request a cURL command makes, or null when the text is another program's
 * command or names no http(s) address. Lines continue as the shells write
 * it: a backslash (POSIX shells), a caret (Windows) or a backtick
 * (PowerShell) before the line break. An address without a scheme is read as
 * http, as curl does, unless the command also names one with a scheme.
 */
export function parseCurl(text: string): CurlRequest | null {
  const tokens = curlTokens(text.replace(/[\\^\x60]\r?\n/g, " ").trim());
  const program = tokens[0] ?? "";
  if (
    !/^curl(\.exe)?$/i.test(program) &&
    !program.startsWith("-") &&
    !/^https?:\/\//.test(program)
  ) {
    return null;
  }
  let method = "GET";
  let address: string | null = null;
  let bare: string | null = null;
  const headers: CurlRequest["headers"] = [];
  let body = "";
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i];
    if (i === 0 && /^curl(\.exe)?$/i.test(token)) continue;
    if (token === "-X" || token === "--request") {
      method = (tokens[++i] ?? "GET").toUpperCase();
    } else if (token === "-H" || token === "--header") {
      const header = tokens[++i] ?? "";
      const colon = header.indexOf(":");
      if (colon > 0) {
        headers.push({ key: header.slice(0, colon).trim(), value: header.slice(colon + 1).trim() });
      }
    } else if (token === "-d" || token === "--data" || token === "--data-raw") {
      const data = tokens[++i] ?? "";
      body = body === "" ? data : body + "&" + data;
      if (method === "GET") method = "POST";
    } else if (token.startsWith("http://") || token.startsWith("https://")) {
      address = token;
    } else if (token === "--url") {
      const next = tokens[++i] ?? "";
      if (next.startsWith("http://") || next.startsWith("https://")) address = next;
      else if (!next.includes("://")) bare = next;
    } else if (optionsWithArgument.has(token)) {
      i++;
    } else if (!token.startsWith("-") && !token.includes("://")) {
      bare = token;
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
  return { method, url: path === "/" ? "" : pathAsTyped(path).replace(/^\//, ""), headers, body };
}
