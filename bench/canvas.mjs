// Canvas responsiveness on the real app: time to render a canvas of N nodes,
// time for the top bar's auto-layout, frame time while a node is dragged,
// while the view is panned onto nodes not yet shown, and while nothing
// happens, for each size against the smallest size measured in the same run
// as the baseline. Times are taken inside the page
// with performance.now and requestAnimationFrame timestamps.
//
// Each round starts every executable under test afresh and measures every
// size; the sizes rotate from round to round and the executables alternate,
// so a busy machine weighs on all figures alike. Medians over the rounds.
//
// The view is the same for every size: the canvas is laid out in groups (a
// URL node feeding four request nodes) so that the smallest canvas fills the
// view and larger ones add nodes beyond it. VIEW=near looks at it at zoom 1
// (two groups a row, the smallest canvas filling the view), VIEW=wide at
// zoom 0.5 (four groups a row, so the view holds four times as many nodes
// at the large sizes as at the smallest: it shows what drawing more nodes at
// once costs, not what holding more of them costs).
//
// Every edge's dash runs while the user is active (in builds before the
// motion clock, as a CSS animation at the screen's rate, for ever), and under
// the software renderer of a display without compositing (Xvfb) repainting
// it costs tens of milliseconds a frame, which then weighs on the small
// canvas's figures. STILL=1 stops CSS animations on the page, so older
// builds' figures show the canvas's own work.
//
// The nodes and edges go in through the canvas library's change stream (the
// path of its own addNodes/addEdges), which the workspace's change handlers
// apply like any other change; the page has no loading hook of its own. The
// store is reached from the canvas element's React fibre, from this script
// only.
import { By, binary, launchApp, until } from "../tests/e2e/harness.mjs";
import { steps } from "../tests/e2e/steps.mjs";
import { dragFrames, FRAMES_SCRIPT, median } from "./frames.mjs";
import { installScript } from "./canvas-page.mjs";

const rounds = Number(process.env.ROUNDS ?? 5);
const sizes = (process.env.SIZES ?? "20,200,1000").split(",").map(Number);
const baseline = Math.min(...sizes);
const views = {
  near: { zoom: 1, perRow: 2 },
  wide: { zoom: 0.5, perRow: 4 },
};
const view = views[process.env.VIEW ?? "near"];
const still = process.env.STILL === "1";
if (!view) throw new Error(`VIEW is one of ${Object.keys(views).join(", ")}`);
// "label=path" or a path, in the order given; the first is the reference.
const executables = (process.argv.slice(2).length ? process.argv.slice(2) : [binary]).map((arg) => {
  const at = arg.indexOf("=");
  return at > 0 ? { label: arg.slice(0, at), path: arg.slice(at + 1) } : { label: arg, path: arg };
});

/** Frame time while a node is dragged. */
async function nodeDrag(driver) {
  // The first request node wholly inside the pane whose header is on top at
  // the grip point (auto-layout stacks some request nodes). The layout puts
  // the same nodes in view at every size.
  const found = await driver.executeScript(`
    const pane = document.querySelector(".react-flow__pane").getBoundingClientRect();
    const nodes = [...document.querySelectorAll(".react-flow__node-method")]
      .sort((a, b) => Number(a.dataset.id.slice(2)) - Number(b.dataset.id.slice(2)));
    for (const n of nodes) {
      const r = n.getBoundingClientRect();
      if (r.left < pane.left + 20 || r.right > pane.right - 220 || r.top < pane.top + 20 || r.bottom > pane.bottom - 120) continue;
      const x = Math.round(r.left + 40), y = Math.round(r.top + 14);
      const hit = document.elementFromPoint(x, y);
      if (hit && hit.closest(".react-flow__node") === n && !hit.closest(".nodrag")) return [n.dataset.id, x, y];
    }
    return null;`);
  if (!found) throw new Error("no node in view to drag");
  const [id, x, y] = found;
  const position = () =>
    driver.executeScript(
      `const n = window.__bench.store.getState().nodeLookup.get(arguments[0]);
       return [n.position.x, n.position.y];`,
      id,
    );
  const before = await position();
  const frame = await dragFrames(driver, x, y, 3, 1);
  const moved = await position();
  if (moved[0] === before[0] && moved[1] === before[1])
    throw new Error("the drag did not move the node");
  return frame;
}

/** Frame time while the pane is dragged upwards, bringing the canvas below into view. */
async function pan(driver) {
  const found = await driver.executeScript(`
    const pane = document.querySelector(".react-flow__pane");
    const r = pane.getBoundingClientRect();
    for (let y = Math.round(r.bottom - 30); y > r.top + 400; y -= 10)
      for (let x = Math.round(r.left + 30); x < r.right - 30; x += 10)
        if (document.elementFromPoint(x, y) === pane) return [x, y];
    return null;`);
  if (!found) throw new Error("no empty spot of the pane to drag");
  const before = await driver.executeScript("return window.__bench.store.getState().transform[1]");
  const frame = await dragFrames(driver, found[0], found[1], 0, -6);
  if (
    (await driver.executeScript("return window.__bench.store.getState().transform[1]")) === before
  )
    throw new Error("the pan did not move the view");
  return frame;
}

/** One app session: every size once, in the given order; answers {size: {metric: ms}}. */
async function session(executable, order) {
  const app = await launchApp({ executable });
  const out = {};
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await steps(app).enterAsGuest();
    await driver.wait(until.elementLocated(By.css(".react-flow")), 10000);
    await driver.executeScript(installScript, view.zoom, view.perRow, still);
    await driver.executeScript(FRAMES_SCRIPT);
    driver.manage().setTimeouts({ script: 180000 });
    const run = async (code) => {
      const r = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
        (async () => { ${code} })().then(done, (e) => done({ error: String(e) }));`);
      if (r?.error) throw new Error(r.error);
      return r;
    };
    // One untimed canvas first, so that no size pays for the page's first use.
    await run("await window.__bench.setView(); await window.__bench.render(200); return 0;");
    for (const n of order) {
      await run("await window.__bench.clear(); await window.__bench.setView(); return 0;");
      const render = await run(`return await window.__bench.render(${n});`);
      const idle = await run("return await window.__bench.idle();");
      const layout = await run("return await window.__bench.layout();");
      const drag = await nodeDrag(driver);
      const panned = await pan(driver);
      out[n] = { render, layout, drag, pan: panned, idle };
    }
  } finally {
    await app.quit();
  }
  return out;
}

const metrics = ["render", "layout", "drag", "pan", "idle"];
const samples = new Map(executables.map((e) => [e.label, {}]));
for (let r = 0; r < rounds; r++) {
  const order = sizes.map((_, i) => sizes[(i + r) % sizes.length]);
  const turn = r % 2 ? [...executables].reverse() : executables;
  for (const executable of turn) {
    const out = await session(executable.path, order);
    const mine = samples.get(executable.label);
    for (const n of sizes) for (const m of metrics) ((mine[n] ??= {})[m] ??= []).push(out[n][m]);
    console.error(
      `round ${r + 1} ${executable.label}: ` +
        sizes.map((n) => `${n}: ${metrics.map((m) => Math.round(out[n][m])).join("/")}`).join("  "),
    );
  }
}

const fmt = (ms) => ms.toFixed(1).padStart(8);
const medians = new Map(
  executables.map(({ label }) => {
    const mine = samples.get(label);
    return [
      label,
      Object.fromEntries(
        sizes.map((n) => [n, Object.fromEntries(metrics.map((m) => [m, median(mine[n][m])]))]),
      ),
    ];
  }),
);
console.log(
  `canvas responsiveness, view "${process.env.VIEW ?? "near"}" (zoom ${view.zoom})` +
    `${still ? ", animations stopped" : ""}, ` +
    `median of ${rounds} interleaved rounds (ms; ratio against ${baseline} nodes)`,
);
for (const { label } of executables) {
  const res = medians.get(label);
  const base = res[baseline];
  console.log(
    `${label}\nnodes    render           auto-layout      drag frame       pan frame        idle frame`,
  );
  for (const n of sizes) {
    const cell = (k) => `${fmt(res[n][k])} (x${(res[n][k] / base[k]).toFixed(2)})`;
    console.log(`${String(n).padEnd(6)} ${metrics.map(cell).join(" ")}`);
  }
}
if (executables.length > 1) {
  const [ref, ...others] = executables.map((e) => e.label);
  for (const other of others) {
    console.log(`${other} against ${ref} (time ratio, same run)`);
    for (const n of sizes) {
      const a = medians.get(ref)[n],
        b = medians.get(other)[n];
      console.log(
        `${String(n).padEnd(6)} ` +
          metrics.map((m) => `${m} x${(b[m] / a[m]).toFixed(2)}`.padEnd(17)).join(""),
      );
    }
  }
}
