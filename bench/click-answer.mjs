// Click to answer on the real app: the user presses a request node's
// "Ejecutar" and the node shows "Ejecutar" again with the answer in, drawn
// (the next animation frame after it), against a mock API the app itself
// serves on loopback. Also the app process's CPU time per request, read from
// /proc around the clicks.
//
// Each round starts every executable under test afresh (executables
// alternate in order from round to round, so a busy machine weighs on all
// alike) and takes CLICKS samples, one every GAP_MS. Medians over all
// samples of all rounds, and the 90th percentile; the first executable is
// the reference the others are set against.
//
//   node bench/click-answer.mjs [label=]path ...   (ROUNDS=5 CLICKS=60 GAP_MS=100)
import { readFileSync } from "node:fs";
import { binary, launchApp, sleep } from "../tests/e2e/harness.mjs";
import { steps } from "../tests/e2e/steps.mjs";

const rounds = Number(process.env.ROUNDS ?? 5);
const clicks = Number(process.env.CLICKS ?? 60);
const gap = Number(process.env.GAP_MS ?? 100);
const executables = (process.argv.slice(2).length ? process.argv.slice(2) : [binary]).map((arg) => {
  const at = arg.indexOf("=");
  return at > 0 ? { label: arg.slice(0, at), path: arg.slice(at + 1) } : { label: arg, path: arg };
});

// User and system CPU time of a process, in milliseconds.
const ticksPerMs = 100 / 1000;
function cpuMs(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / ticksPerMs;
}

// Presses the run button in the page and answers the milliseconds until the
// answer is drawn.
const clickScript = `
  const done = arguments[arguments.length - 1];
  const button = [...document.querySelectorAll('[data-testid="request-node"] button')][0];
  const answered = () => !button.disabled && button.textContent.includes("Ejecutar");
  const start = performance.now();
  const watch = new MutationObserver(() => {
    if (!answered()) return;
    watch.disconnect();
    requestAnimationFrame(() => done(performance.now() - start));
  });
  watch.observe(button, { childList: true, subtree: true, attributes: true, characterData: true });
  button.click();`;

async function measure(executable) {
  const app = await launchApp({ executable });
  try {
    const user = steps(app);
    await user.enterAsGuest();
    const started = await app.invoke("start_mock_server", {
      config: { path: "users", methods: ["GET"], status: 200, headers: [], body: '[{"id":1}]' },
    });
    if (!started.ok) throw new Error(`the mock did not start: ${JSON.stringify(started.value)}`);
    const port = /127\.0\.0\.1:(\d+)/.exec(JSON.stringify(started.value))[1];
    await user.buildRequest(`http://127.0.0.1:${port}/users`);
    await app.driver.manage().setTimeouts({ script: 30000 });
    for (let i = 0; i < 5; i++) await app.driver.executeAsyncScript(clickScript); // warm-up
    const { app: pid } = app.processes();
    const times = [];
    const cpuBefore = cpuMs(pid);
    for (let i = 0; i < clicks; i++) {
      times.push(await app.driver.executeAsyncScript(clickScript));
      await sleep(gap);
    }
    return { times, cpuPerRequest: (cpuMs(pid) - cpuBefore) / clicks };
  } finally {
    await app.quit();
  }
}

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

const results = new Map(executables.map((e) => [e.label, { times: [], cpu: [] }]));
for (let round = 0; round < rounds; round++) {
  const order = round % 2 ? [...executables].reverse() : executables;
  for (const executable of order) {
    const { times, cpuPerRequest } = await measure(executable.path);
    const kept = results.get(executable.label);
    kept.times.push(...times);
    kept.cpu.push(cpuPerRequest);
    console.log(
      `round ${round + 1} ${executable.label}: median ${quantile(times, 0.5).toFixed(2)} ms, ` +
        `p90 ${quantile(times, 0.9).toFixed(2)} ms, CPU ${cpuPerRequest.toFixed(2)} ms a request`,
    );
  }
}

const [reference] = executables;
const ref = results.get(reference.label);
console.log(`\nclick to answer over ${rounds} rounds of ${clicks} clicks, ${gap} ms apart:`);
for (const { label } of executables) {
  const r = results.get(label);
  const median = quantile(r.times, 0.5);
  const p90 = quantile(r.times, 0.9);
  const cpu = quantile(r.cpu, 0.5);
  console.log(
    `  ${label.padEnd(12)} median ${median.toFixed(2)} ms  p90 ${p90.toFixed(2)} ms  ` +
      `CPU ${cpu.toFixed(2)} ms a request` +
      (label === reference.label
        ? "  (reference)"
        : `  (median ${(median / quantile(ref.times, 0.5)).toFixed(3)}x, ` +
          `p90 ${(p90 / quantile(ref.times, 0.9)).toFixed(3)}x, ` +
          `CPU ${(cpu / quantile(ref.cpu, 0.5)).toFixed(3)}x of ${reference.label})`),
  );
}
process.exit(0);
