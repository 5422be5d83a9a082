// Peak resident memory of the native side when one peer sends without end:
// a mock server fed a flood of chunk trailers, make_request reading large
// and endless answers and endless trailers, and a mock server whose full request history is read
// by several clients at once. Each case runs in a fresh varqo-invoke, whose
// peak (VmHWM) is read when the case is over; with a second binary (an older
// build) both are measured in the same run, side by side.
//
//   node bench/memory.mjs CURRENT [BASELINE]
//   (TRAILER_MIB=256 LARGE_MIB=48 BEYOND_MIB=256 ENDLESS_SECONDS=3
//    HISTORY_ENTRY_KIB=512 HISTORY_READERS=8)
import http from "node:http";
import net from "node:net";

import { Invoke, MiB, pour, sleep, startMock } from "./invoke.mjs";

const env = (name, fallback) => Number(process.env[name] ?? fallback);
const trailerMiB = env("TRAILER_MIB", 256);
const largeMiB = env("LARGE_MIB", 48);
const beyondMiB = env("BEYOND_MIB", 256);
const endlessSeconds = env("ENDLESS_SECONDS", 3);
const historyEntryKiB = env("HISTORY_ENTRY_KIB", 512);
const historyReaders = env("HISTORY_READERS", 8);

const [current, baseline] = process.argv.slice(2);
if (!current) {
  console.error("usage: node bench/memory.mjs CURRENT-varqo-invoke [BASELINE-varqo-invoke]");
  process.exit(2);
}

async function trailerFlood(invoke) {
  const port = await startMock(invoke);
  const socket = net.connect(port, "127.0.0.1");
  socket.on("data", () => {});
  await new Promise((r) => socket.once("connect", r));
  socket.write(
    "POST /users HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n",
  );
  const sent = await pour(
    socket,
    Buffer.from(`X-Trailer: ${"y".repeat(1000)}\r\n`.repeat(1024)),
    trailerMiB * MiB,
  );
  socket.destroy();
  await sleep(200);
  return `server took ${(sent / MiB).toFixed(0)} MiB`;
}

// A loopback server with the answers make_request reads.
const fill = (byte) => Buffer.alloc(MiB, byte);
const answers = http.createServer((request, response) => {
  const [, kind, mib] = /^\/(\w+)\/?(\d*)/.exec(request.url);
  const total = Number(mib) * MiB;
  const piece = fill(kind === "control" ? 1 : 97);
  if (kind === "endless") {
    response.writeHead(200, { "content-type": "text/plain" });
    pour(response, piece, Infinity);
    return;
  }
  response.writeHead(200, { "content-length": total });
  pour(response, piece, total).then(() => response.end());
});
await new Promise((r) => answers.listen(0, "127.0.0.1", r));
const answersPort = answers.address().port;

// A peer that ends a chunked body, then sends trailer lines without end.
const trailers = net.createServer((socket) => {
  socket.on("error", () => {});
  socket.once("data", () => {
    socket.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n");
    pour(socket, Buffer.from(`X-Trailer: ${"y".repeat(1000)}\r\n`.repeat(1024)), Infinity);
  });
});
await new Promise((r) => trailers.listen(0, "127.0.0.1", r));

function fetchOnce(invoke, path, limitSeconds, port = answersPort) {
  const input = { url: `http://127.0.0.1:${port}${path}`, method: "GET", headers: [] };
  const started = Date.now();
  const call = invoke.call("make_request", { input }).then((a) => {
    const seconds = ((Date.now() - started) / 1000).toFixed(1);
    if (a.head.startsWith('{"ok"'))
      return `answered ${(a.length / MiB).toFixed(0)} MiB of JSON in ${seconds} s`;
    return `${JSON.parse(a.head.length < 300 ? a.head : "{}")?.error?.message ?? "failed"} (${seconds} s)`;
  });
  if (!limitSeconds) return call;
  return Promise.race([
    call,
    sleep(limitSeconds * 1000).then(() => `still reading after ${limitSeconds} s`),
  ]);
}

async function history(invoke) {
  const port = await startMock(invoke);
  const body = Buffer.alloc(historyEntryKiB * 1024, 1);
  for (let i = 0; i < 50; i++) {
    await new Promise((resolve, reject) => {
      const request = http.request(
        { port, host: "127.0.0.1", path: "/users", method: "POST" },
        (r) => {
          r.resume();
          r.on("end", resolve);
        },
      );
      request.on("error", reject);
      request.end(body);
    });
  }
  const logged = invoke.peak();
  const read = () =>
    new Promise((resolve, reject) => {
      http
        .get({ port, host: "127.0.0.1", path: "/__history" }, (r) => {
          let n = 0;
          r.on("data", (c) => (n += c.length));
          r.on("end", () => resolve(n));
        })
        .on("error", reject);
    });
  const sizes = await Promise.all(Array.from({ length: historyReaders }, read));
  return `log ${((50 * historyEntryKiB) / 1024).toFixed(0)} MiB, peak before the reads ${logged.toFixed(0)} MiB, each read ${(sizes[0] / MiB).toFixed(0)} MiB`;
}

const cases = [
  [`trailer flood (${trailerMiB} MiB of trailers)`, trailerFlood],
  [`make_request, ${largeMiB} MiB text body`, (i) => fetchOnce(i, `/text/${largeMiB}`)],
  [`make_request, ${largeMiB} MiB of control bytes`, (i) => fetchOnce(i, `/control/${largeMiB}`)],
  [`make_request, ${beyondMiB} MiB text body`, (i) => fetchOnce(i, `/text/${beyondMiB}`)],
  [
    `make_request, endless body (cut at ${endlessSeconds} s)`,
    (i) => fetchOnce(i, "/endless", endlessSeconds),
  ],
  [
    `make_request, endless trailers after a chunked body (cut at ${endlessSeconds} s)`,
    (i) => fetchOnce(i, "/", endlessSeconds, trailers.address().port),
  ],
  [
    `${historyReaders} concurrent /__history reads, 50 x ${historyEntryKiB} KiB of control bytes`,
    history,
  ],
];

const binaries = [["current", current], ...(baseline ? [["baseline", baseline]] : [])];
console.log(
  `peak resident memory of varqo-invoke, MiB (${binaries.map(([n, p]) => `${n}: ${p}`).join(", ")})`,
);
for (const [name, run] of cases) {
  const row = [];
  for (const [label, binary] of binaries) {
    const invoke = new Invoke(binary);
    await sleep(100);
    const idle = invoke.peak();
    const note = await run(invoke);
    row.push({ label, peak: invoke.peak(), idle, note });
    invoke.end();
    await sleep(200);
  }
  console.log(`\n${name}`);
  for (const r of row)
    console.log(
      `  ${r.label.padEnd(9)} ${r.peak.toFixed(0).padStart(6)}  (idle ${r.idle.toFixed(0)}; ${r.note})`,
    );
  if (row.length === 2)
    console.log(`  baseline / current: ${(row[1].peak / row[0].peak).toFixed(1)}x`);
}
answers.close();
trailers.close();
process.exit(0);
