// Shared by the memory benchmarks: a varqo-invoke driven through its
// standard input, the memory figures of a process, and a writer that keeps a
// socket fed.
import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";

export const MiB = 1 << 20;

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A line of /proc/PID/status in MiB (VmRSS, VmHWM, ...).
export const status = (pid, key) => {
  const line = readFileSync(`/proc/${pid}/status`, "utf8")
    .split("\n")
    .find((l) => l.startsWith(key + ":"));
  return Number(line.split(/\s+/)[1]) / 1024;
};

// Processor time used so far, in seconds.
export const cpuSeconds = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100;
};

export const openFiles = (pid) => readdirSync(`/proc/${pid}/fd`).length;

// One varqo-invoke reading calls from its standard input. Answers are
// counted, not kept: an answer can be hundreds of megabytes of JSON.
export class Invoke {
  constructor(binary) {
    this.child = spawn(binary, [], { stdio: ["pipe", "pipe", "inherit"] });
    this.pid = this.child.pid;
    this.waiting = [];
    this.head = "";
    this.length = 0;
    this.child.stdout.on("data", (chunk) => {
      let from = 0;
      for (;;) {
        const end = chunk.indexOf(10, from);
        const piece = chunk.subarray(from, end < 0 ? chunk.length : end);
        if (this.head.length < 300) this.head += piece.subarray(0, 300).toString();
        this.length += piece.length;
        if (end < 0) break;
        this.waiting.shift()?.({ head: this.head, length: this.length });
        this.head = "";
        this.length = 0;
        from = end + 1;
      }
    });
  }
  call(name, args) {
    return new Promise((resolve) => {
      this.waiting.push(resolve);
      this.child.stdin.write(`${name} ${JSON.stringify(args)}\n`);
    });
  }
  peak() {
    return status(this.child.pid, "VmHWM");
  }
  resident() {
    return status(this.child.pid, "VmRSS");
  }
  end() {
    this.child.kill("SIGKILL");
  }
}

export async function startMock(invoke, extra = {}) {
  const config = {
    path: "users",
    methods: ["GET", "POST"],
    status: 200,
    headers: [],
    body: "x",
    ...extra,
  };
  const answer = await invoke.call("start_mock_server", { config });
  return Number(/127\.0\.0\.1:(\d+)/.exec(answer.head)[1]);
}

// Writes `piece` again and again (respecting back-pressure) until `total`
// bytes are out or the peer stops reading.
export function pour(socket, piece, total) {
  return new Promise((resolve) => {
    let sent = 0;
    let done = false;
    const finish = () => {
      if (!done) resolve(sent);
      done = true;
    };
    socket.on("error", finish);
    socket.on("close", finish);
    const write = () => {
      while (!done && sent < total) {
        sent += piece.length;
        if (!socket.write(piece)) return socket.once("drain", write);
      }
      finish();
    };
    write();
  });
}
