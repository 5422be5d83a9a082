// Sends one table of raw requests to mock servers of two builds and compares
// the bytes that come back, so that a change of the server core can be shown
// to leave the wire as it was. Each request goes on a connection of its own
// (some hold several requests); the answer is everything read until the
// server closes or stays silent for a moment. The servers' ports are written
// as PORT and Date headers are left out before comparing.
//
//   node scripts/server-wire-compare.mjs OLD-varqo-invoke NEW-varqo-invoke
//   (SHOW=1 lists the status line of every old answer)
import net from "node:net";

import { Invoke, sleep } from "../bench/invoke.mjs";

const [older, newer] = process.argv.slice(2);
if (!older || !newer) {
  console.error("usage: node scripts/server-wire-compare.mjs OLD-varqo-invoke NEW-varqo-invoke");
  process.exit(2);
}

const configs = {
  plain: {
    path: "users",
    methods: ["GET", "POST", "PUT", "DELETE"],
    status: 200,
    headers: [],
    body: "B",
  },
  data: {
    path: "/api/users/",
    methods: ["GET", "POST", "PUT", "DELETE", "PATCH", "HEAD"],
    status: 200,
    headers: [
      { key: "X-Kept", value: "1" },
      { key: "Content-Length", value: "999" },
      { key: "Bad Name", value: "x" },
    ],
    body: "[]",
    fields: [
      { name: "name", type: "string", value: "Ann" },
      { name: "age", type: "number" },
      { name: "active", type: "boolean" },
    ],
    methodConfigs: [
      {
        method: "DELETE",
        status: 204,
        headers: [{ key: "Connection", value: "upgrade" }],
        body: "",
      },
    ],
  },
  limited: { path: "x", methods: ["GET"], status: 201, headers: [], body: "{}", rateLimit: 1 },
};

const close = "Connection: close\r\n";
const withBody = (head, body) => `${head}Content-Length: ${Buffer.byteLength(body, "latin1")}\r\n\r\n${body}`;
const deep = (n) => `{"name":${"[".repeat(n)}${"]".repeat(n)}}`;

// [server, name, bytes]
const table = [
  ["plain", "GET collection", `GET /users HTTP/1.1\r\nHost: x\r\n${close}\r\n`],
  ["plain", "GET item with query", `GET /users/7?a=1&b=%20 HTTP/1.1\r\n${close}\r\n`],
  ["plain", "GET root", `GET / HTTP/1.1\r\n${close}\r\n`],
  ["plain", "HEAD not allowed", `HEAD /users HTTP/1.1\r\n${close}\r\n`],
  ["plain", "OPTIONS", `OPTIONS /anything HTTP/1.1\r\n${close}\r\n`],
  ["plain", "POST echo", withBody(`POST /users HTTP/1.1\r\n${close}`, "hola")],
  ["plain", "POST empty", `POST /users HTTP/1.1\r\n${close}Content-Length: 0\r\n\r\n`],
  ["plain", "PUT echo", withBody(`PUT /users/3 HTTP/1.1\r\n${close}`, '{"a":1}')],
  ["plain", "path not UTF-8", `GET /%ff HTTP/1.1\r\n${close}\r\n`],
  ["plain", "query not UTF-8", `GET /users?q=%ff HTTP/1.1\r\n${close}\r\n`],
  ["plain", "body not UTF-8", withBody(`POST /users HTTP/1.1\r\n${close}`, "\xff\xfe")],
  ["plain", "garbage", "GARBAGE\r\n\r\n"],
  ["plain", "unknown version", "GET / HTTP/9.9\r\n\r\n"],
  ["plain", "header too large", `GET /users HTTP/1.1\r\nX: ${"a".repeat(20000)}\r\n\r\n`],
  ["plain", "body too large", "POST /users HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n"],
  [
    "plain",
    "two lengths",
    "POST /users HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
  ],
  ["plain", "gzip coding", "POST /users HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\nxx"],
  ["plain", "bad chunk", "POST /users HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"],
  [
    "plain",
    "chunked with trailer",
    "POST /users HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n3\r\nabc\r\n2;x=y\r\nde\r\n0\r\nT: 1\r\n\r\n",
  ],
  [
    "plain",
    "expect continue",
    withBody(`POST /users HTTP/1.1\r\nExpect: 100-continue\r\n${close}`, "xyz"),
  ],
  [
    "plain",
    "keep-alive and pipelining",
    `GET /users/1 HTTP/1.1\r\n\r\nPOST /users HTTP/1.1\r\nContent-Length: 2\r\n\r\nokGET /users/2 HTTP/1.1\r\n${close}\r\n`,
  ],
  ["plain", "HTTP/1.0", "GET /users HTTP/1.0\r\n\r\n"],
  [
    "plain",
    "HTTP/1.0 keep-alive",
    `GET /users HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /users/2 HTTP/1.0\r\n\r\n`,
  ],
  ["plain", "inspect", `GET /__inspect?x HTTP/1.1\r\n${close}\r\n`],
  ["plain", "history", `POST /__history HTTP/1.1\r\n${close}\r\n`],
  ["data", "list", `GET /api/users HTTP/1.1\r\n${close}\r\n`],
  ["data", "page", `GET /api/users?page=2&limit=1 HTTP/1.1\r\n${close}\r\n`],
  ["data", "item", `GET /api/users/2 HTTP/1.1\r\n${close}\r\n`],
  ["data", "HEAD item", `HEAD /api/users/2 HTTP/1.1\r\n${close}\r\n`],
  [
    "data",
    "POST with id",
    withBody(`POST /api/users HTTP/1.1\r\n${close}`, '{"id":5,"name":"Zed","x":[1,2]}'),
  ],
  [
    "data",
    "PUT merge",
    withBody(`PUT /api/users/4 HTTP/1.1\r\n${close}`, '{"age":1.5,"extra":{"a":null}}'),
  ],
  ["data", "PATCH not JSON", withBody(`PATCH /api/users/4 HTTP/1.1\r\n${close}`, "text")],
  ["data", "DELETE, 204 with Connection header", `DELETE /api/users/9 HTTP/1.1\r\n\r\n`],
  ["data", "nested 128", withBody(`PUT /api/users/1 HTTP/1.1\r\n${close}`, deep(127))],
  ["data", "nested 129", withBody(`PUT /api/users/1 HTTP/1.1\r\n${close}`, deep(128))],
  ["data", "method not allowed", `OPTIONSX /api/users HTTP/1.1\r\n${close}\r\n`],
  ["data", "history", `GET /__history HTTP/1.1\r\n${close}\r\n`],
  ["limited", "first", `GET /x HTTP/1.1\r\n${close}\r\n`],
  ["limited", "second, limited", `GET /x HTTP/1.1\r\n${close}\r\n`],
  ["limited", "preflight while limited", `OPTIONS /x HTTP/1.1\r\n${close}\r\n`],
];

function exchange(port, bytes) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    const pieces = [];
    let timer;
    const done = () => {
      clearTimeout(timer);
      socket.destroy();
      resolve(Buffer.concat(pieces));
    };
    const idle = () => {
      clearTimeout(timer);
      timer = setTimeout(done, 700);
    };
    socket.on("data", (chunk) => {
      pieces.push(chunk);
      idle();
    });
    socket.on("end", done);
    socket.on("error", done);
    socket.write(Buffer.from(bytes, "latin1"));
    idle();
  });
}

async function answers(binary) {
  const invoke = new Invoke(binary);
  await sleep(200);
  const ports = {};
  for (const [name, config] of Object.entries(configs)) {
    const answer = await invoke.call("start_mock_server", { config });
    ports[name] = Number(/127\.0\.0\.1:(\d+)/.exec(answer.head)[1]);
  }
  const out = [];
  for (const [server, , bytes] of table) {
    const raw = (await exchange(ports[server], bytes)).toString("latin1");
    out.push(
      raw
        .split(String(ports[server]))
        .join("PORT")
        .replace(/^date:[^\r\n]*\r\n/gim, ""),
    );
  }
  invoke.end();
  return out;
}

const before = await answers(older);
const after = await answers(newer);
let differing = 0;
table.forEach(([server, name], i) => {
  if (before[i] === after[i]) return;
  differing++;
  console.log(
    `DIFFERS ${server}: ${name}\n--- old\n${JSON.stringify(before[i]).slice(0, 2000)}\n+++ new\n${JSON.stringify(after[i]).slice(0, 2000)}`,
  );
});
if (process.env.SHOW)
  table.forEach(([server, name], i) =>
    console.log(`${server}: ${name}: ${before[i].split("\r\n")[0] || "(nothing)"}`),
  );
const bytes = before.reduce((n, a) => n + a.length, 0);
console.log(
  `${table.length - differing} of ${table.length} exchanges identical (${bytes} bytes answered by the old build)`,
);
process.exit(differing ? 1 : 0);
