// A large answer on the real app: the user opens a request node's side
// panel and presses "Ejecutar" against a loopback API answering a large JSON
// body; measured from the press to the painted frame that shows the start of
// the body in the panel. Also the longest gap between two frames from the
// press until a second after the body shows (how long the page was frozen),
// and the growth of the page's web process (VmRSS of WebKitWebProcess) from
// before the press to a second after the body shows, against the body's size.
// Then the "Prettify" switch: the longest frame gap while the page formats the
// body and the time until it shows formatted (when it does).
//
// Cases: 4 MiB of indented JSON (many short lines), 16 MiB and 64 MiB on one
// line (64 MiB is the most an answer may bring). A case that has not shown
// within TIMEOUT_S seconds, or whose web process passes LIMIT_MIB, is given
// up and reported so; the app is then closed.
//
// Each round starts every executable afresh for every case; executables
// alternate in order from round to round, so a busy machine weighs on all.
// Medians over the rounds; the first executable is the reference.
//
//   node bench/large-answer.mjs [label=]path ...
//   (ROUNDS=2 CASES=4-lines,16-line,64-line TIMEOUT_S=150 LIMIT_MIB=4096)
import { readFileSync } from "node:fs";
import { By, binary, fakeService, launchApp, sleep, until } from "../tests/e2e/harness.mjs";
import { steps } from "../tests/e2e/steps.mjs";

const rounds = Number(process.env.ROUNDS ?? 2);
const timeoutS = Number(process.env.TIMEOUT_S ?? 150);
const limitMiB = Number(process.env.LIMIT_MIB ?? 4096);
const caseNames = (process.env.CASES ?? "4-lines,16-line,64-line").split(",");
const executables = (process.argv.slice(2).length ? process.argv.slice(2) : [binary]).map((arg) => {
  const at = arg.indexOf("=");
  return at > 0 ? { label: arg.slice(0, at), path: arg.slice(at + 1) } : { label: arg, path: arg };
});

const MiB = 1 << 20;
const MARK = "inicio-del-cuerpo";

/** A JSON document just under `mib` MiB: indented (many lines) or on one line. */
function body(mib, indented) {
  const target = mib * MiB - 1024;
  const row = (i) => ({ id: i, name: "usuario-" + String(i).padStart(8, "0"), tags: ["a", "b"] });
  // Rows as long as the longest one, each with its separator and indentation.
  const one = JSON.stringify(row(1e7), null, indented ? 2 : 0).length + (indented ? 40 : 1);
  const count = Math.floor((target - 64) / one);
  const text = JSON.stringify(
    { mark: MARK, items: Array.from({ length: count }, (_, i) => row(i)) },
    null,
    indented ? 2 : 0,
  );
  if (text.length > target) throw new Error(`the ${mib} MiB body came out too long`);
  return text;
}

const cases = Object.fromEntries(
  caseNames.map((name) => {
    const [mib, shape] = name.split("-");
    return [name, { mib: Number(mib), indented: shape === "lines" }];
  }),
);

const rssMiB = (pid) => {
  try {
    const line = readFileSync(`/proc/${pid}/status`, "utf8")
      .split("\n")
      .find((l) => l.startsWith("VmRSS:"));
    return Number(line.split(/\s+/)[1]) / 1024;
  } catch {
    return 0;
  }
};

// Records every animation frame's time; window.__frames.maxGap(from) answers
// the longest interval between frames since `from` (up to now).
const frameWatch = `
  const stamps = [];
  const tick = (t) => { stamps.push(t); requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  window.__frames = {
    maxGap(from) {
      let gap = 0, last = from;
      for (const t of stamps) if (t > from) { gap = Math.max(gap, t - last); last = t; }
      return Math.max(gap, performance.now() - last);
    },
  };`;

/**
 * A page script that clicks the button `find` gives and answers [start,
 * shown]: the click's time and that of the first frame painted after `shows`
 * holds (both are function bodies; `view` is the panel's body and `mark` the
 * script's first argument).
 */
const pressScript = (find, shows) => `
  const done = arguments[arguments.length - 1];
  const mark = arguments[0];
  const button = (() => { ${find} })();
  const start = performance.now();
  const shows = () => {
    const view = document.querySelector('aside [data-testid="response-body"]');
    ${shows}
  };
  const finish = () => requestAnimationFrame(() => requestAnimationFrame((t) => done([start, t])));
  const watch = new MutationObserver(() => {
    if (!shows()) return;
    watch.disconnect();
    finish();
  });
  watch.observe(document.body, { childList: true, subtree: true, characterData: true });
  button.click();`;

// "Ejecutar", until the panel's body shows the body's start.
const runScript = pressScript(
  `return document.querySelector('[data-testid="request-node"] button');`,
  `return view && view.textContent.slice(0, 4096).includes(mark);`,
);

// "Prettify", until the body shows indented.
const prettyScript = pressScript(
  `return [...document.querySelectorAll('aside button')].find((b) => b.textContent === "Prettify");`,
  `const raw = [...document.querySelectorAll('aside button')].some((b) => b.textContent === "Crudo");
   return raw && view && /\\{\\s*\\n\\s+"mark"/.test(view.textContent.slice(0, 4096));`,
);

/** Runs `script` while watching the web process; answers its value or why it was given up. */
async function watched(app, script, ...args) {
  const { web } = app.processes();
  let peak = 0;
  let stop;
  const guard = new Promise((resolve) => {
    const started = Date.now();
    const timer = setInterval(() => {
      const rss = web.reduce((sum, pid) => sum + rssMiB(pid), 0);
      peak = Math.max(peak, rss);
      if (rss > limitMiB) resolve({ givenUp: `web process past ${limitMiB} MiB` });
      else if (Date.now() - started > timeoutS * 1000)
        resolve({ givenUp: `not shown within ${timeoutS} s` });
    }, 250);
    stop = () => clearInterval(timer);
  });
  const outcome = await Promise.race([
    app.driver.executeAsyncScript(script, ...args).then((value) => ({ value })),
    guard,
  ]);
  stop();
  return { ...outcome, peak };
}

async function measure(executable, name, api) {
  const app = await launchApp({ executable });
  const out = { name };
  try {
    const user = steps(app);
    const { driver } = app;
    await user.enterAsGuest();
    await user.buildRequest(`${api.url}/${name}`);
    await user.select("method");
    await driver.manage().setTimeouts({ script: (timeoutS + 60) * 1000 });
    await driver.executeScript(frameWatch);
    await sleep(1500);
    const web = () => app.processes().web.reduce((sum, pid) => sum + rssMiB(pid), 0);
    const before = web();
    const shown = await watched(app, runScript, MARK);
    if (shown.givenUp) return { ...out, givenUp: shown.givenUp, peak: shown.peak - before };
    const [start, at] = shown.value;
    await sleep(1000);
    out.showMs = at - start;
    out.freezeMs = await driver.executeScript("return window.__frames.maxGap(arguments[0])", start);
    out.growth = web() - before;
    out.peak = Math.max(shown.peak, web()) - before;
    const pretty = await watched(app, prettyScript, MARK);
    if (pretty.givenUp) {
      out.prettyGivenUp = pretty.givenUp;
      return out;
    }
    const [pStart, pAt] = pretty.value;
    await sleep(500);
    out.prettyMs = pAt - pStart;
    out.prettyFreezeMs = await driver.executeScript(
      "return window.__frames.maxGap(arguments[0])",
      pStart,
    );
    // The panel still answers: the inspector's "Repetir" field takes a key.
    const field = await driver.findElement(By.css('aside input[aria-label="Repetir"]'));
    const typed = performance.now();
    await field.sendKeys("2");
    await driver.wait(async () => (await field.getAttribute("value")).endsWith("2"), 30000);
    out.typeMs = performance.now() - typed;
    return out;
  } finally {
    await app.quit();
  }
}

const median = (xs) => {
  const s = xs.filter((x) => x !== undefined).sort((a, b) => a - b);
  if (s.length === 0) return undefined;
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

const routes = {};
for (const [name, c] of Object.entries(cases))
  routes[`/${name}`] = { body: body(c.mib, c.indented), type: "application/json" };
const api = await fakeService(routes);

const results = new Map(executables.map((e) => [e.label, {}]));
const fmt = (ms) => (ms === undefined ? "-" : (ms / 1000).toFixed(2) + " s");
for (let round = 0; round < rounds; round++) {
  const order = round % 2 ? [...executables].reverse() : executables;
  for (const name of caseNames) {
    for (const executable of order) {
      const r = await measure(executable.path, name, api);
      (results.get(executable.label)[name] ??= []).push(r);
      console.log(
        `round ${round + 1} ${executable.label} ${name}: ` +
          (r.givenUp
            ? `given up (${r.givenUp}), web process +${r.peak.toFixed(0)} MiB`
            : `shown in ${fmt(r.showMs)}, longest frame ${fmt(r.freezeMs)}, ` +
              `web process +${r.growth.toFixed(0)} MiB (peak +${r.peak.toFixed(0)}); ` +
              (r.prettyGivenUp
                ? `Prettify given up (${r.prettyGivenUp})`
                : `Prettify shown in ${fmt(r.prettyMs)}, longest frame ${fmt(r.prettyFreezeMs)}, ` +
                  `a key typed after it in ${fmt(r.typeMs)}`)),
      );
    }
  }
}
await api.close();

console.log(`\nlarge answers, median of ${rounds} rounds (growth also as a multiple of the body):`);
for (const { label } of executables) {
  console.log(label);
  for (const name of caseNames) {
    const rs = results.get(label)[name];
    const shown = rs.filter((r) => !r.givenUp);
    const size = cases[name].mib;
    if (shown.length === 0) {
      console.log(`  ${name.padEnd(9)} never shown: ${rs.map((r) => r.givenUp).join("; ")}`);
      continue;
    }
    const growth = median(shown.map((r) => r.growth));
    console.log(
      `  ${name.padEnd(9)} shown ${fmt(median(shown.map((r) => r.showMs)))}` +
        `  longest frame ${fmt(median(shown.map((r) => r.freezeMs)))}` +
        `  web process +${growth.toFixed(0)} MiB (${(growth / size).toFixed(2)}x the body)` +
        `  Prettify ${fmt(median(shown.map((r) => r.prettyMs)))}` +
        ` (longest frame ${fmt(median(shown.map((r) => r.prettyFreezeMs)))})` +
        (shown.length < rs.length ? `  [${rs.length - shown.length} round(s) given up]` : ""),
    );
  }
}
process.exit(0);
