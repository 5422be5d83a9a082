// The local servers under peers that hold on: resident memory while many
// connections each park a large body and after they close (a sign-in
// callback server and a mock server), the memory a mock's request history
// keeps when several kept-alive connections post large bodies, the open
// files left by many start_oauth_server calls, the processor time and GET
// latency while connections post deeply nested JSON, and how long a plain GET
// waits while every connection a mock server allows is held by a slow peer
// (one taking a large history a trickle at a time, one sending its body a
// byte every few seconds). Each case runs in a fresh varqo-invoke; with a
// second binary (an older build) both are measured in the same run, side by
// side.
//
//   node bench/servers.mjs CURRENT [BASELINE]
//   (PARKERS=1000 PARKED_MIB=2 HISTORY_CONNECTIONS=4 HISTORY_POSTS=50
//    OAUTH_STARTS=1000 DEEP_CONNECTIONS=8 DEEP_SECONDS=10 SLOW_PEERS=128
//    SLOW_READ_KIB=55 DRIP_SECONDS=5 SLOW_GETS=5 GET_WAIT_SECONDS=30
//    HOLD_CAP_SECONDS=90;
//    ONLY=regex runs the cases whose title matches)
import { execFileSync } from "node:child_process";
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
const slowPeers = env("SLOW_PEERS", 128);
const slowReadKiB = env("SLOW_READ_KIB", 55);
const dripSeconds = env("DRIP_SECONDS", 5);
const slowGets = env("SLOW_GETS", 5);
const getWaitSeconds = env("GET_WAIT_SECONDS", 30);
const holdCapSeconds = env("HOLD_CAP_SECONDS", 90);

const [current, baseline] = process.argv.slice(2);
if (!current) {
  console.error("usage: node bench/servers.mjs CURRENT-varqo-invoke [BASELINE-varqo-invoke]");
  process.exit(2);
}

const withFields = { fields: [{ name: "name", type: "string", value: "Ann" }] };

// Resident memory once it has held still for two seconds (or after `limit`
// ms).
async function settled(invoke, limit = 20_000) {
  const end = Date.now() + limit;
  let last = invoke.resident();
  let still = 0;
  while (still < 4 && Date.now() < end) {
    await sleep(500);
    const now = invoke.resident();
    still = Math.abs(now - last) < 2 ? still + 1 : 0;
    last = now;
  }
  return last;
}

// `parkers` connections each send a head, then a body in chunks of 64 KiB
// that stops short of `parkedMiB` and of its end, and wait. Without a length
// given up front, the server's buffer grows as the body comes.
async function park(invoke, port, head) {
  const piece = 64 * 1024;
  const chunk = Buffer.from(`${piece.toString(16)}\r\n${"x".repeat(piece)}\r\n`);
  const chunks = (parkedMiB * MiB) / piece - 1;
  const sockets = [];
  for (let i = 0; i < parkers; i++) {
    const socket = net.connect(port, "127.0.0.1");
    socket.on("data", () => {});
    socket.on("error", () => {});
    socket.write(`${head}Transfer-Encoding: chunked\r\n\r\n`);
    pour(socket, chunk, chunk.length * chunks);
    sockets.push(socket);
    if (i % 50 === 49) await sleep(10);
  }
  const during = await settled(invoke);
  for (const socket of sockets) socket.destroy();
  const after = await settled(invoke);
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
  // One connection after another, each kept open: a server loop whose
  // connection went quiet still holds what it logged.
  const agents = [];
  for (let c = 0; c < historyConnections; c++) {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    for (let i = 0; i < historyPosts; i++) await post(agent, port, body);
    agents.push(agent);
  }
  const after = await settled(invoke, 5_000);
  const shown = await historyEntries(port);
  for (const agent of agents) agent.destroy();
  return [
    ["before", before],
    ["after the posts", after],
    ["entries shown", shown],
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
  const used = cpuSeconds(invoke.pid) - cpuBefore;
  return [
    ["posts answered", posted],
    ["processor seconds", used],
    ["processor ms per post", (used * 1000) / Math.max(posted, 1)],
    ["slowest GET beside, ms", slowest],
  ];
}

// A GET on a connection of its own: ms until the server has answered and
// closed, or null when that took more than `limit` ms.
function plainGet(port, limit) {
  return new Promise((resolve) => {
    const started = performance.now();
    const socket = net.connect(port, "127.0.0.1");
    const timer = setTimeout(() => {
      socket.destroy();
      resolve(null);
    }, limit);
    socket.on("error", () => {});
    socket.on("data", () => {});
    socket.on("close", () => {
      clearTimeout(timer);
      resolve(performance.now() - started);
    });
    socket.write("GET /users HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  });
}

// `slowGets` plain GETs one after another once every peer is under way (the
// server has accepted it and it has begun its request or answer); stops at
// the first that is not answered in time.
async function getsBeside(port, peers) {
  const under = Date.now() + 60_000;
  while (peers.some((p) => !p.underWay) && Date.now() < under) await sleep(100);
  await sleep(2000);
  const limit = getWaitSeconds * 1000;
  const waits = [];
  for (let i = 0; i < slowGets; i++) {
    const wait = await plainGet(port, limit);
    waits.push(wait ?? limit);
    if (wait === null) break;
  }
  for (const peer of peers) peer.socket.destroy();
  return [
    ["peers under way", peers.filter((p) => p.underWay).length],
    ["plain GETs answered", waits.filter((w) => w < limit).length],
    [`of ${slowGets}; first waited ms`, waits[0]],
    ["slowest ms", Math.max(...waits)],
  ];
}

// A peer that sends `head` and then takes the answer at `bytesPerSecond`.
function slowReader(port, head, bytesPerSecond) {
  const socket = net.connect(port, "127.0.0.1");
  const peer = { socket, underWay: false };
  socket.on("error", () => {});
  socket.on("data", (chunk) => {
    peer.underWay = true;
    socket.pause();
    setTimeout(() => socket.resume(), (chunk.length / bytesPerSecond) * 1000);
  });
  socket.write(head);
  return peer;
}

// A peer that sends a head announcing a body, then the body a byte every
// `seconds`.
function dripper(port, seconds) {
  const socket = net.connect(port, "127.0.0.1");
  const peer = { socket, underWay: false };
  socket.on("error", () => {});
  socket.on("data", () => {});
  socket.on("connect", () => (peer.underWay = true));
  const timer = setInterval(() => socket.write("x"), seconds * 1000);
  socket.on("close", () => clearInterval(timer));
  socket.write("POST /users HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nx");
  return peer;
}

// Fifty posts of 2 MiB: a history of 100 MiB.
async function fillHistory(port) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  const body = Buffer.alloc(2 * MiB, 120);
  for (let i = 0; i < 50; i++) await post(agent, port, body);
  agent.destroy();
}

async function slowHistoryReaders(invoke) {
  const port = await startMock(invoke);
  await fillHistory(port);
  const peers = [];
  for (let i = 0; i < slowPeers; i++) {
    peers.push(slowReader(port, "GET /__history HTTP/1.1\r\nHost: x\r\n\r\n", slowReadKiB * 1024));
    if (i % 16 === 15) await sleep(20);
  }
  return getsBeside(port, peers);
}

async function bodyDrippers(invoke) {
  const port = await startMock(invoke);
  const peers = [];
  for (let i = 0; i < slowPeers; i++) peers.push(dripper(port, dripSeconds));
  return getsBeside(port, peers);
}

// Connections to `port` that the server has not closed on its side.
const serverSideOpen = (port) =>
  execFileSync("ss", ["-Htn", "state", "established", `( sport = :${port} )`], {
    encoding: "utf8",
  })
    .split("\n")
    .filter(Boolean).length;

// How long the server keeps one connection that takes the history slowly,
// seen from the server's side of it (the peer itself goes on reading what the
// system had buffered for a while).
async function oneSlowReader(invoke) {
  const port = await startMock(invoke);
  await fillHistory(port);
  const started = Date.now();
  const peer = slowReader(port, "GET /__history HTTP/1.1\r\nHost: x\r\n\r\n", slowReadKiB * 1024);
  const limit = started + holdCapSeconds * 1000;
  while (!peer.underWay) await sleep(100);
  while (serverSideOpen(port) > 0 && Date.now() < limit) await sleep(500);
  const held = (Date.now() - started) / 1000;
  peer.socket.destroy();
  return [["seconds the server kept it", held]];
}

const cases = [
  [
    `callback server, ${parkers} connections each parking ${parkedMiB} MiB, resident MiB`,
    parkOnCallback,
  ],
  [`mock server, ${parkers} connections each parking ${parkedMiB} MiB, resident MiB`, parkOnMock],
  [
    `mock history, ${historyConnections} kept-alive connections in turn x ${historyPosts} posts of 2 MiB, resident MiB`,
    history,
  ],
  [`${oauthStarts} start_oauth_server calls`, oauthPile],
  [
    `${deepConnections} connections posting JSON nested a million deep for ${deepSeconds} s`,
    deepJson,
  ],
  [
    `one connection taking a 100 MiB history at ${slowReadKiB} KiB/s (capped at ${holdCapSeconds} s)`,
    oneSlowReader,
  ],
  [
    `${slowPeers} connections taking a 100 MiB history at ${slowReadKiB} KiB/s, ${slowGets} plain GETs beside (waits capped at ${getWaitSeconds} s)`,
    slowHistoryReaders,
  ],
  [
    `${slowPeers} connections sending a body a byte every ${dripSeconds} s, ${slowGets} plain GETs beside (waits capped at ${getWaitSeconds} s)`,
    bodyDrippers,
  ],
];

const binaries = [["current", current], ...(baseline ? [["baseline", baseline]] : [])];
console.log(`varqo-invoke builds: ${binaries.map(([n, p]) => `${n}: ${p}`).join(", ")}`);
const only = new RegExp(process.env.ONLY ?? "");
for (const [name, run] of cases.filter(([name]) => only.test(name))) {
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
