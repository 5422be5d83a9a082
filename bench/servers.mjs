// The local servers under peers that hold on: resident memory while many
// connections each park a large body and after they close (a sign-in
// callback server and a mock server), the memory a mock's request history
// keeps when several kept-alive connections post large bodies, the open
// files left by many start_oauth_server calls, and the processor time and
// GET latency while connections post deeply nested JSON. Each case runs in a
// fresh varqo-invoke; with a second binary (an older build) both are
// measured in the same run, side by side.
//
//   node bench/servers.mjs CURRENT [BASELINE]
//   (PARKERS=1000 PARKED_MIB=2 HISTORY_CONNECTIONS=4 HISTORY_POSTS=50
//    OAUTH_STARTS=1000 DEEP_CONNECTIONS=8 DEEP_SECONDS=10)
import http from "node:http";
import net from "node:net";

import { Invoke, MiB, cpuSeconds, openFiles, pour, sleep, startMock } from "./invoke.mjs";

const env = (name, fallback) => Number(process.env[name] ?? fallback);
const parkers = env("PARKERS", 1000);
const parkedMiB = env("PARKED_MIB", 2);
const historyConnections = env("HISTORY_CONNECTIONS", 4);
const historyPosts = env("HISTORY_POSTS", 50);
const oauthStarts = env("OAUTH_STARTS", 1000);
const deepConnections = env("DEEP_CONNECTIONS", 8);
const deepSeconds = env("DEEP_SECONDS", 10);

const [current, baseline] = process.argv.slice(2);
if (!current) {
  console.error("usage: node bench/servers.mjs CURRENT-varqo-invoke [BASELINE-varqo-invoke]");
  process.exit(2);
}

const withFields = { fields: [{ name: "name", type: "string", value: "Ann" }] };

// Resident memory once it has stopped growing (or after `limit` ms).
async function settled(invoke, limit = 20_000) {
  const end = Date.now() + limit;
  let last = invoke.resident();
  for (;;) {
    await sleep(500);
    const now = invoke.resident();
    if (Math.abs(now - last) < 2 || Date.now() > end) return now;
    last = now;
  }
}

// `parkers` connections each send a head announcing `parkedMiB` and all of
// that body but its last byte, then wait.
async function park(invoke, port, head) {
  const body = Buffer.alloc(parkedMiB * MiB - 1, 120);
  const sockets = [];
  for (let i = 0; i < parkers; i++) {
    const socket = net.connect(port, "127.0.0.1");
    socket.on("data", () => {});
    socket.on("error", () => {});
    socket.write(`${head}Content-Length: ${parkedMiB * MiB}\r\n\r\n`);
    pour(socket, body, body.length);
    sockets.push(socket);
    if (i % 50 === 49) await sleep(10);
  }
  const during = await settled(invoke);
  for (const socket of sockets) socket.destroy();
  const after = await settled(invoke, 5_000);
  return { during, after };
}

async function parkOnCallback(invoke) {
  const before = invoke.resident();
  const answer = await invoke.call("start_oauth_server", {});
  const { port, state } = JSON.parse(answer.head).ok;
  const { during, after } = await park(invoke, port, `GET /callback?state=${state} HTTP/1.1\r\n`);
  // The sign-in then ends: the pair arrives and is taken.
  await new Promise((resolve) =>
    http
      .get(`http://127.0.0.1:${port}/callback?state=${state}&userId=u&secret=s`, (r) => {
        r.resume();
        r.on("end", resolve);
      })
      .on("error", resolve),
  );
  await invoke.call("wait_oauth_callback", { port });
  const ended = await settled(invoke, 5_000);
  return [
    ["before", before],
    ["during", during],
    ["after close", after],
    ["after the sign-in", ended],
  ];
}

async function parkOnMock(invoke) {
  const before = invoke.resident();
  const port = await startMock(invoke, withFields);
  const { during, after } = await park(invoke, port, "POST /users HTTP/1.1\r\n");
  return [
    ["before", before],
    ["during", during],
    ["after close", after],
  ];
}

function post(agent, port, body) {
  return new Promise((resolve, reject) => {
    const request = http.request(
      { port, host: "127.0.0.1", path: "/users", method: "POST", agent },
      (r) => {
        r.resume();
        r.on("end", resolve);
      },
    );
    request.on("error", reject);
    request.end(body);
  });
}

// Entries in the answer of /__history, counted while it streams.
function historyEntries(port) {
  return new Promise((resolve, reject) => {
    http
      .get({ port, host: "127.0.0.1", path: "/__history" }, (r) => {
        let n = 0;
        let carry = "";
        r.on("data", (chunk) => {
          const text = carry + chunk.toString("latin1");
          n += text.split('{"method":').length - 1;
          carry = text.slice(-10);
          if (carry.includes('{"method":')) carry = "";
        });
        r.on("end", () => resolve(n));
      })
      .on("error", reject);
  });
}

async function history(invoke) {
  const port = await startMock(invoke);
  const before = invoke.resident();
  const body = Buffer.alloc(2 * MiB, 120);
  await Promise.all(
    Array.from({ length: historyConnections }, async () => {
      const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
      for (let i = 0; i < historyPosts; i++) await post(agent, port, body);
      agent.destroy();
    }),
  );
  const after = await settled(invoke, 5_000);
  return [
    ["before", before],
    ["after the posts", after],
    ["entries shown", await historyEntries(port)],
  ];
}

async function oauthPile(invoke) {
  const before = openFiles(invoke.pid);
  for (let i = 0; i < oauthStarts; i++) await invoke.call("start_oauth_server", {});
  const files = openFiles(invoke.pid);
  const mock = await invoke.call("start_mock_server", {
    config: { path: "x", methods: ["GET"], status: 200, headers: [], body: "x", port: 0 },
  });
  return [
    ["open files before", before],
    ["open files after", files],
    ["a mock starts after", mock.head.startsWith('{"ok"') ? 1 : 0],
  ];
}

async function deepJson(invoke) {
  const port = await startMock(invoke, withFields);
  const depth = 1_000_000;
  const body = Buffer.from(`{"name":${"[".repeat(depth)}${"]".repeat(depth)}}`);
  const end = Date.now() + deepSeconds * 1000;
  const cpuBefore = cpuSeconds(invoke.pid);
  let posted = 0;
  const posters = Array.from({ length: deepConnections }, async () => {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    while (Date.now() < end) {
      await post(agent, port, body);
      posted++;
    }
    agent.destroy();
  });
  let slowest = 0;
  while (Date.now() < end) {
    const started = performance.now();
    await new Promise((resolve) =>
      http.get({ port, host: "127.0.0.1", path: "/users/1" }, (r) => {
        r.resume();
        r.on("end", resolve);
      }),
    );
    slowest = Math.max(slowest, performance.now() - started);
    await sleep(100);
  }
  await Promise.all(posters);
  return [
    ["posts answered", posted],
    ["processor seconds", cpuSeconds(invoke.pid) - cpuBefore],
    ["slowest GET beside, ms", slowest],
  ];
}

const cases = [
  [
    `callback server, ${parkers} connections each parking ${parkedMiB} MiB, resident MiB`,
    parkOnCallback,
  ],
  [`mock server, ${parkers} connections each parking ${parkedMiB} MiB, resident MiB`, parkOnMock],
  [
    `mock history, ${historyConnections} kept-alive connections x ${historyPosts} posts of 2 MiB, resident MiB`,
    history,
  ],
  [`${oauthStarts} start_oauth_server calls`, oauthPile],
  [
    `${deepConnections} connections posting JSON nested a million deep for ${deepSeconds} s`,
    deepJson,
  ],
];

const binaries = [["current", current], ...(baseline ? [["baseline", baseline]] : [])];
console.log(`varqo-invoke builds: ${binaries.map(([n, p]) => `${n}: ${p}`).join(", ")}`);
for (const [name, run] of cases) {
  console.log(`\n${name}`);
  const rows = [];
  for (const [label, binary] of binaries) {
    const invoke = new Invoke(binary);
    await sleep(200);
    rows.push([label, await run(invoke), invoke.peak()]);
    invoke.end();
    await sleep(300);
  }
  for (const [label, figures, peak] of rows)
    console.log(
      `  ${label.padEnd(9)} ${figures.map(([k, v]) => `${k} ${Number(v).toFixed(0)}`).join(", ")}; peak ${peak.toFixed(0)} MiB`,
    );
}
process.exit(0);
