// @vitest-environment node
import { readFileSync } from "node:fs";
import { parseCurl, type CurlRequest } from "./curl";

type Line = CurlRequest & { as: string; line: string };
const realLines: Line[] = JSON.parse(
  readFileSync(new URL("./fixtures/curl-lines.json", import.meta.url), "utf8"),
).lines;

const request = (over: Partial<CurlRequest>): CurlRequest => ({
  method: "GET",
  url: "",
  headers: [],
  body: "",
  ...over,
});

describe("parseCurl", () => {
  it.each<[string, string, CurlRequest]>([
    ["a bare address", "curl https://api.example.com/users", request({ url: "users" })],
    ["the path /", "curl http://localhost:3000/", request({})],
    ["no path", "curl http://localhost:3000", request({})],
    ["query and fragment dropped", "curl 'https://x.dev/a/b/?q=1#f'", request({ url: "a/b/" })],
    [
      "a full command over continued lines",
      "curl -X post \\\n  'https://api.example.com/v1/users' \\\r\n  -H 'Content-Type: application/json' \\\n  -H \"Authorization:Bearer  abc \" \\\n  --data-raw '{\"name\": \"Ana Díaz\"}'",
      request({
        method: "POST",
        url: "v1/users",
        headers: [
          { key: "Content-Type", value: "application/json" },
          { key: "Authorization", value: "Bearer  abc" },
        ],
        body: '{"name": "Ana Díaz"}',
      }),
    ],
    [
      "two -d options",
      "curl https://x.dev/form -d a=1 --data b=2",
      request({ method: "POST", url: "form", body: "a=1&b=2" }),
    ],
    [
      "a later -X",
      "curl -d a=1 -d b=2 -X put https://x.dev/form",
      request({ method: "PUT", url: "form", body: "a=1&b=2" }),
    ],
    [
      "an earlier -X other than GET",
      "curl --request DELETE -d x https://x.dev/a",
      request({ method: "DELETE", url: "a", body: "x" }),
    ],
    ["-X at the end", "curl https://x.dev/a -X", request({ url: "a" })],
    ["-d at the end", "curl https://x.dev/a -d", request({ method: "POST", url: "a" })],
    [
      "a quoted part joined to the characters around it",
      "curl https://x.dev/'a b'\"/c d\"",
      request({ url: "a%20b/c%20d" }),
    ],
    [
      "a backslash inside single quotes is kept, and a quotation mark inside the other kind",
      `curl https://x.dev/a -d '{"k": "it\\'s"}'`,
      request({ method: "POST", url: "a", body: '{"k": "it\\s}\'' }),
    ],
    [
      "empty quoted arguments are arguments",
      "curl https://x.dev/a -d '' -d \"\" b",
      request({ method: "POST", url: "a", body: "&" }),
    ],
    [
      "backslashes outside quotes and inside double quotes, as a shell reads them",
      'curl https://x.dev/a -d \\{\\"a\\"\\:1\\} -d "\\$HOME \\\\ \\n"',
      request({ method: "POST", url: "a", body: '{"a":1}&$HOME \\ \\n' }),
    ],
    [
      "C escapes in $'...'",
      "curl https://x.dev/a --data-raw $'\\x41\\u00e9\\101\\t\\'\\q\\\\'",
      request({ method: "POST", url: "a", body: "AéA\t'\\q\\" }),
    ],
    [
      "cmd keeps backslashes that do not escape a quotation mark",
      'curl -X POST "http://localhost/up" ^\n -d "C:\\data\\x" -d "a\\\\\\"b"',
      request({ method: "POST", url: "up", body: 'C:\\data\\x&a\\"b' }),
    ],
    [
      "headers without a name or colon are left out",
      "curl -H ':x' -H 'novalue' -H 'Empty:' https://x.dev/a",
      request({ url: "a", headers: [{ key: "Empty", value: "" }] }),
    ],
    [
      "options and their arguments skipped one by one",
      "curl -s -o out.json --compressed https://x.dev/a --user u:p",
      request({ url: "a" }),
    ],
    [
      "a later address wins",
      "curl https://x.dev/first https://x.dev/second",
      request({ url: "second" }),
    ],
    [
      "an unclosed quotation runs to the end",
      "curl 'https://x.dev/a -H 'X: 1'",
      request({ url: "a%20-H%20X:" }),
    ],
    [
      "an address without a scheme, read as http",
      "curl -X PUT \"localhost:9200/idx?pretty\" -H 'Content-Type: application/json' -d '{}'",
      request({
        method: "PUT",
        url: "idx",
        headers: [{ key: "Content-Type", value: "application/json" }],
        body: "{}",
      }),
    ],
    [
      "an address after --url, and option arguments that are not addresses",
      "curl -u elastic:secret -A agent/1 --url example.com/v2/items -o out.json",
      request({ url: "v2/items" }),
    ],
    [
      "an address with a scheme over one without",
      "curl example.com/plain https://x.dev/a",
      request({ url: "a" }),
    ],
    [
      "Windows ^ continuations",
      'curl -X POST ^\r\n  "https://x.dev/a" ^\n  -H "Accept: */*"',
      request({ method: "POST", url: "a", headers: [{ key: "Accept", value: "*/*" }] }),
    ],
    [
      "PowerShell ` continuations, run as curl.exe",
      "curl.exe -X DELETE `\n  https://x.dev/a/1",
      request({ method: "DELETE", url: "a/1" }),
    ],
    [
      "a path with non-ASCII letters, shown as typed",
      "curl https://x.dev/ciudades/M%C3%A1laga/se%C3%B1al/año/a%20b",
      request({ url: "ciudades/Málaga/señal/año/a%20b" }),
    ],
    ["an address alone", "https://x.dev/a", request({ url: "a" })],
  ])("%s", (_, text, result) => {
    expect(parseCurl(text)).toEqual(result);
  });

  it.each(realLines.map((l) => [l.as, l] as const))("a line as documents print it: %s", (_, l) => {
    const { as: _as, line, ...result } = l;
    expect(parseCurl(line)).toEqual(result);
  });

  it.each([
    ["no address", "curl -X POST -d a=1"],
    ["an address of another scheme", "curl ftp://x.dev/a"],
    ["an address that does not parse", "curl http://"],
    ["an address swallowed by an unclosed quotation", "curl -H 'X: 1 https://x.dev/a"],
    ["an empty text", ""],
    ["another program's command", "wget https://x.dev/a"],
    ["a word that names no host", "curl -X POST api/x"],
    ["another program's command with an address without scheme", "http GET localhost:3000/a"],
    ["binary bytes", "\u0000\u0001\u00ff curl \ud800"],
  ])("gives no result for %s", (_, text) => {
    expect(parseCurl(text)).toBeNull();
  });
});
