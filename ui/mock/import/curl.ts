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

/** The request a cURL command makes, or null without an absolute http(s) address. */
export function parseCurl(text: string): CurlRequest | null {
  const tokens = curlTokens(text.replace(/\\\r?\n/g, " ").trim());
  let method = "GET";
  let address: string | null = null;
  const headers: CurlRequest["headers"] = [];
  let body = "";
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i];
    if (token === "curl") continue;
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
    }
  }
  if (address === null) return null;
  let path: string;
  try {
    path = new URL(address).pathname;
  } catch {
    return null;
  }
  return { method, url: path === "/" ? "" : path.replace(/^\//, ""), headers, body };
}
