// Canvas responsiveness on the real app: time to render a canvas of N nodes,
// time for the top bar's auto-layout, and frame time while a node is dragged,
// each a median over RUNS, for 200 and 1,000 nodes against 20 nodes measured
// in the same run as the baseline. Times are taken inside the page with
// performance.now and requestAnimationFrame timestamps.
//
// The nodes and edges go in through the canvas library's change stream (the
// path of its own addNodes/addEdges), which the workspace's change handlers
// apply like any other change; the page has no loading hook of its own. The
// store is reached from the canvas element's React fibre, from this script
// only.
import { By, launchApp, until } from "../tests/e2e/harness.mjs";
import { steps } from "../tests/e2e/steps.mjs";

const runs = Number(process.env.RUNS ?? 5);
const sizes = [20, 200, 1000];
const baseline = sizes[0];

/** Finds the canvas library's store; installed once per page as window.__bench. */
const installScript = `
  const el = document.querySelector(".react-flow");
  const key = Object.keys(el).find((k) => k.startsWith("__reactFiber$"));
  let store = null;
  for (let f = el[key]; f && !store; f = f.return) {
    const v = f.memoizedProps && f.memoizedProps.value;
    if (v && typeof v.getState === "function" && "triggerNodeChanges" in v.getState()) store = v;
  }
  if (!store) throw new Error("canvas store not found");
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  window.__bench = {
    store,
    frame,
    // Groups of one URL node feeding four request nodes, as palette nodes are built.
    canvas(n) {
      const nodes = [], edges = [];
      const methods = ["GET", "POST", "PUT", "DELETE"];
      for (let i = 0; i < n; i++) {
        const head = i - (i % 5);
        const col = Math.floor(i / 50), row = i % 50;
        const position = { x: col * 340 + (i % 5 ? 220 : 0), y: row * 110 };
        if (i % 5 === 0) {
          nodes.push({ id: "b-" + i, type: "url", position,
            data: { url: "http://127.0.0.1:9/items/" + i, title: "", headers: [], params: [] } });
        } else {
          nodes.push({ id: "b-" + i, type: "method", position,
            data: { method: methods[i % 4], headers: [], body: "", bodyType: "json", auth: "None", repeatCount: 1 } });
          edges.push({ id: "e-" + i, source: "b-" + head, target: "b-" + i, type: "animated" });
        }
      }
      return { nodes, edges };
    },
    measured() {
      const { nodes, nodeLookup } = store.getState();
      return nodes.every((n) => nodeLookup.get(n.id)?.measured?.width);
    },
    async clear() {
      const { nodes, edges, triggerNodeChanges, triggerEdgeChanges } = store.getState();
      triggerEdgeChanges(edges.map((e) => ({ type: "remove", id: e.id })));
      triggerNodeChanges(nodes.map((n) => ({ type: "remove", id: n.id })));
      while (document.querySelector(".react-flow__node")) await frame();
      await frame();
    },
    // From handing the lists over to the first painted frame with every node measured.
    async render(n) {
      const { nodes, edges } = this.canvas(n);
      const { triggerNodeChanges, triggerEdgeChanges } = store.getState();
      const start = performance.now();
      triggerNodeChanges(nodes.map((item) => ({ type: "add", item })));
      triggerEdgeChanges(edges.map((item) => ({ type: "add", item })));
      let t = await frame();
      while (document.querySelectorAll(".react-flow__node").length < n || !this.measured()) t = await frame();
      const painted = await frame();
      if (document.querySelectorAll(".react-flow__edge").length !== edges.length)
        throw new Error("edges missing");
      return painted - start;
    },
    // Scatters the nodes, then times the top bar's button to the painted frame.
    async layout() {
      const { nodes, triggerNodeChanges } = store.getState();
      triggerNodeChanges(nodes.map((n, i) => ({ type: "position", id: n.id,
        position: { x: (i * 7919) % 3000, y: (i * 104729) % 2000 } })));
      await frame(); await frame();
      const first = nodes[1].id;
      const before = store.getState().nodeLookup.get(first).position.x;
      const button = document.querySelector('[aria-label="Auto-layout nodos"]');
      const start = performance.now();
      button.click();
      while (store.getState().nodeLookup.get(first).position.x === before) await frame();
      await frame();
      return (await frame()) - start;
    },
    // Frame timestamps while a drag runs; stop() answers the frame intervals.
    startFrames() {
      const stamps = [];
      let on = true;
      const tick = (t) => { stamps.push(t); if (on) requestAnimationFrame(tick); };
      requestAnimationFrame(tick);
      this.stopFrames = () => { on = false; return stamps.slice(1).map((t, i) => t - stamps[i]); };
    },
  };
  return true;
`;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

async function dragFrames(driver) {
  // A request node wholly inside the pane whose header is on top at the grip point
  // (auto-layout stacks some request nodes), dragged in small steps.
  const found = await driver.executeScript(`
    const pane = document.querySelector(".react-flow__pane").getBoundingClientRect();
    for (const n of document.querySelectorAll(".react-flow__node-method")) {
      const r = n.getBoundingClientRect();
      if (r.left < pane.left + 20 || r.right > pane.right - 220 || r.top < pane.top + 20 || r.bottom > pane.bottom - 120) continue;
      const x = Math.round(r.left + 40), y = Math.round(r.top + 14);
      const hit = document.elementFromPoint(x, y);
      if (hit && hit.closest(".react-flow__node") === n && !hit.closest(".nodrag")) return [n.getAttribute("data-id"), x, y];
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
  const at = { x, y };
  await driver.executeScript("window.__bench.startFrames()");
  let actions = driver
    .actions({ async: true })
    .move({ origin: "viewport", ...at })
    .press();
  for (let i = 1; i <= 60; i++)
    actions = actions.move({ origin: "viewport", x: at.x + i * 3, y: at.y + i, duration: 16 });
  await actions.release().perform();
  const intervals = await driver.executeScript("return window.__bench.stopFrames()");
  const moved = await position();
  if (moved[0] === before[0] && moved[1] === before[1])
    throw new Error("the drag did not move the node");
  return median(intervals);
}

const app = await launchApp();
const results = {};
try {
  const { driver } = app;
  await driver.manage().window().setRect({ width: 1280, height: 800 });
  await steps(app).enterAsGuest();
  await driver.wait(until.elementLocated(By.css(".react-flow")), 10000);
  await driver.executeScript(installScript);
  driver.manage().setTimeouts({ script: 120000 });
  const run = (code) =>
    driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    (async () => { ${code} })().then(done, (e) => done({ error: String(e) }));`);

  for (const n of sizes) {
    const render = [];
    const layout = [];
    const drag = [];
    for (let i = 0; i < runs; i++) {
      await run("await window.__bench.clear(); return 0;");
      const r = await run(`return await window.__bench.render(${n});`);
      if (r?.error) throw new Error(r.error);
      render.push(r);
      const l = await run("return await window.__bench.layout();");
      if (l?.error) throw new Error(l.error);
      layout.push(l);
      drag.push(await dragFrames(driver));
    }
    results[n] = { render: median(render), layout: median(layout), drag: median(drag) };
    console.error(`${n} nodes: ${JSON.stringify(results[n])}`);
  }
} finally {
  await app.quit();
}

const base = results[baseline];
const fmt = (ms) => ms.toFixed(1).padStart(8);
console.log(`canvas responsiveness, median of ${runs} runs (ms; ratio against ${baseline} nodes)`);
console.log("nodes    render           auto-layout      drag frame");
for (const n of sizes) {
  const r = results[n];
  const cell = (k) => `${fmt(r[k])} (x${(r[k] / base[k]).toFixed(2)})`;
  console.log(`${String(n).padEnd(6)} ${cell("render")} ${cell("layout")} ${cell("drag")}`);
}
