// What the real app costs while nobody touches it: the processor time of the
// app and its page's web process (utime + stime from /proc) over IDLE_S
// seconds, given as seconds a minute, with the window focused, with another
// window focused, and with the window hidden (unmapped).
//
// Cases: "empty" (the empty canvas, the baseline), "edges" (a canvas of 25
// nodes joined by 20 edges, all in view) and "palette" (the empty canvas with
// the sidebar's node palette open). The pointer rests outside the window.
//
// Each round starts every executable afresh for every case; executables
// alternate in order from round to round. Medians over the rounds; the first
// executable is the reference.
//
//   node bench/idle.mjs [label=]path ...   (ROUNDS=2 IDLE_S=60 CASES=empty,edges,palette)
import { execFileSync, spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { By, binary, launchApp, sleep, until } from "../tests/e2e/harness.mjs";
import { steps } from "../tests/e2e/steps.mjs";
import { installScript } from "./canvas-page.mjs";

const rounds = Number(process.env.ROUNDS ?? 2);
const idleS = Number(process.env.IDLE_S ?? 60);
const caseNames = (process.env.CASES ?? "empty,edges,palette").split(",");
const states = ["focused", "unfocused", "hidden"];
const executables = (process.argv.slice(2).length ? process.argv.slice(2) : [binary]).map((arg) => {
  const at = arg.indexOf("=");
  return at > 0 ? { label: arg.slice(0, at), path: arg.slice(at + 1) } : { label: arg, path: arg };
});

const ticksPerSecond = 100;
function cpuSeconds(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // A process that ended has nothing more to count.
    }
  }
  return ticks / ticksPerSecond;
}

const xdotool = (...args) => execFileSync("xdotool", args, { encoding: "utf8" }).trim();

// Another window to give the focus to: without a window manager, the input
// focus is whatever window was last given it.
const other = spawn(
  "xmessage",
  ["-title", "varqo-bench-other", "-geometry", "200x60+1200+700", "otra ventana"],
  { stdio: "ignore" },
);
await sleep(1000);
const otherWindow = xdotool("search", "--name", "^varqo-bench-other$").split("\n")[0];

async function measure(executable, name) {
  const app = await launchApp({ executable });
  const out = {};
  try {
    const { driver } = app;
    const user = steps(app);
    await driver.manage().window().setRect({ width: 1000, height: 650 });
    await user.enterAsGuest();
    await driver.wait(until.elementLocated(By.css(".react-flow")), 10000);
    if (name === "edges") {
      // Five URL nodes feeding four request nodes each, half size, all in view.
      await driver.executeScript(installScript, 0.45, 3, false);
      await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
        (async () => {
          const { nodes, edges } = window.__bench.canvas(25);
          const { triggerNodeChanges, triggerEdgeChanges } = window.__bench.store.getState();
          triggerNodeChanges(nodes.map((item) => ({ type: "add", item })));
          triggerEdgeChanges(edges.map((item) => ({ type: "add", item })));
          await window.__bench.setView();
          for (let i = 0; i < 30; i++) await window.__bench.frame();
        })().then(done);`);
      const drawn = await driver.findElements(By.css(".react-flow__edge"));
      if (drawn.length !== 20) throw new Error(`${drawn.length} edges drawn, not 20`);
    }
    if (name === "palette") await user.openPalette();
    const appWindow = xdotool("search", "--all", "--onlyvisible", "--name", "^Varqo$").split(
      "\n",
    )[0];
    xdotool("mousemove", "1270", "790");
    const { app: appPid, web } = app.processes();
    const pids = [appPid, ...web];
    for (const state of states) {
      if (state === "focused") xdotool("windowfocus", "--sync", appWindow);
      if (state === "unfocused") xdotool("windowfocus", "--sync", otherWindow);
      if (state === "hidden") xdotool("windowunmap", "--sync", appWindow);
      // Let the page see the change before counting.
      await sleep(2000);
      if (state !== "hidden")
        out[state + "Page"] = await driver.executeScript("return document.hasFocus()");
      const before = cpuSeconds(pids);
      await sleep(idleS * 1000);
      out[state] = ((cpuSeconds(pids) - before) * 60) / idleS;
    }
    xdotool("windowmap", "--sync", appWindow);
  } finally {
    await app.quit();
  }
  return out;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

const results = new Map(executables.map((e) => [e.label, {}]));
try {
  for (let round = 0; round < rounds; round++) {
    const order = round % 2 ? [...executables].reverse() : executables;
    for (const name of caseNames) {
      for (const executable of order) {
        const r = await measure(executable.path, name);
        const mine = results.get(executable.label);
        for (const state of states) ((mine[name] ??= {})[state] ??= []).push(r[state]);
        console.log(
          `round ${round + 1} ${executable.label} ${name}: ` +
            states.map((s) => `${s} ${r[s].toFixed(2)} s/min`).join(", ") +
            ` (the page had the focus: ${r.focusedPage} focused, ${r.unfocusedPage} unfocused)`,
        );
      }
    }
  }
} finally {
  other.kill();
}

console.log(
  `\nprocessor time of the app and its web process while idle, s a minute ` +
    `(median of ${rounds} rounds of ${idleS} s each)`,
);
const [reference] = executables;
for (const { label } of executables) {
  console.log(label);
  for (const name of caseNames) {
    const cells = states.map((state) => {
      const value = median(results.get(label)[name][state]);
      const ref = median(results.get(reference.label)[name][state]);
      const ratio = label === reference.label || ref === 0 ? "" : ` (x${(value / ref).toFixed(3)})`;
      return `${state} ${value.toFixed(2)}${ratio}`;
    });
    console.log(`  ${name.padEnd(8)} ${cells.join("   ")}`);
  }
}
process.exit(0);
