// The page side of the canvas benchmarks: finds the canvas library's store
// from the canvas element's React fibre (from a benchmark script only; the
// page has no loading hook of its own) and installs window.__bench with a
// canvas builder and the timing helpers. Run with executeScript and the
// arguments zoom, groups per row and whether CSS animations stop.

/** Page code that sets `store` to the canvas library's store. */
export const findStore = `
  const el = document.querySelector(".react-flow");
  const key = Object.keys(el).find((k) => k.startsWith("__reactFiber$"));
  let store = null;
  for (let f = el[key]; f && !store; f = f.return) {
    const v = f.memoizedProps && f.memoizedProps.value;
    if (v && typeof v.getState === "function" && "triggerNodeChanges" in v.getState()) store = v;
  }
  if (!store) throw new Error("canvas store not found");
`;

/** Finds the canvas library's store; installed once per page as window.__bench. */
export const installScript = `
  ${findStore}  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const [zoom, perRow, still] = arguments;
  if (still) {
    const style = document.createElement("style");
    style.textContent = "*, *::before, *::after { animation: none !important; }";
    document.head.append(style);
  }
  window.__bench = {
    store,
    frame,
    // Groups of one URL node feeding four request nodes, as palette nodes are built.
    canvas(n) {
      const nodes = [], edges = [];
      const methods = ["GET", "POST", "PUT", "DELETE"];
      for (let i = 0; i < n; i++) {
        const group = Math.floor(i / 5), k = i % 5;
        const gx = (group % perRow) * 540, gy = Math.floor(group / perRow) * 400;
        const position = k === 0 ? { x: gx, y: gy } : { x: gx + 300, y: gy + (k - 1) * 88 };
        if (k === 0) {
          nodes.push({ id: "b-" + i, type: "url", position,
            data: { url: "http://127.0.0.1:9/items/" + i, title: "", headers: [], params: [] } });
        } else {
          nodes.push({ id: "b-" + i, type: "method", position,
            data: { method: methods[k - 1], headers: [], body: "", bodyType: "json", auth: "None", repeatCount: 1 } });
          edges.push({ id: "e-" + i, source: "b-" + group * 5, target: "b-" + i, type: "animated" });
        }
      }
      return { nodes, edges };
    },
    async setView() {
      await store.getState().panZoom.setViewport({ x: 30, y: 30, zoom });
      await frame(); await frame();
    },
    // Whether the page shows the canvas as the store holds it: every node
    // placed (measured, or given a size before it is drawn), every node in
    // view drawn and measured, every edge between nodes in view drawn. The
    // number of node elements tells whether it is still changing.
    shown() {
      const { nodeLookup, edges, transform: [tx, ty, s], width, height } = store.getState();
      const left = -tx / s, top = -ty / s, right = left + width / s, bottom = top + height / s;
      const inView = new Set();
      for (const [id, n] of nodeLookup) {
        const w = n.measured?.width ?? n.initialWidth, h = n.measured?.height ?? n.initialHeight;
        if (!w || !h) return null;
        const { x, y } = n.internals.positionAbsolute;
        if (x < right && x + w > left && y < bottom && y + h > top) {
          if (!n.measured?.width) return null;
          inView.add(id);
        }
      }
      for (const id of inView) {
        const el = document.querySelector('.react-flow__node[data-id="' + id + '"]');
        if (!el || el.style.visibility === "hidden") return null;
      }
      for (const e of edges) {
        if (!inView.has(e.source) || !inView.has(e.target)) continue;
        if (!document.querySelector('.react-flow__edge[data-id="' + e.id + '"] path[d]')) return null;
      }
      return document.querySelectorAll(".react-flow__node").length;
    },
    // Frames until the page shows the store's canvas and keeps showing it for
    // two more frames; answers the time of the frame that first painted it.
    async settle(start, ready = () => true) {
      let painted = null, count = null, steady = 0;
      for (;;) {
        const t = await frame();
        const shown = ready() ? this.shown() : null;
        if (shown === null || shown !== count) {
          count = shown;
          painted = null;
          steady = 0;
          continue;
        }
        painted ??= t;
        if (++steady === 2) return painted - start;
      }
    },
    async clear() {
      const { nodes, edges, triggerNodeChanges, triggerEdgeChanges } = store.getState();
      triggerEdgeChanges(edges.map((e) => ({ type: "remove", id: e.id })));
      triggerNodeChanges(nodes.map((n) => ({ type: "remove", id: n.id })));
      while (document.querySelector(".react-flow__node")) await frame();
      await frame();
    },
    // From handing the lists over to the painted frame that shows them settled.
    async render(n) {
      const { nodes, edges } = this.canvas(n);
      const { triggerNodeChanges, triggerEdgeChanges } = store.getState();
      const start = performance.now();
      triggerNodeChanges(nodes.map((item) => ({ type: "add", item })));
      triggerEdgeChanges(edges.map((item) => ({ type: "add", item })));
      return this.settle(start, () => store.getState().nodes.length === n);
    },
    // Median frame interval over a second in which nothing is done.
    async idle() {
      const stamps = [await frame()];
      while (stamps[stamps.length - 1] - stamps[0] < 1000) stamps.push(await frame());
      const gaps = stamps.slice(1).map((t, i) => t - stamps[i]).sort((a, b) => a - b);
      return gaps[gaps.length >> 1];
    },
    // Scatters the nodes, then times the top bar's button to the settled frame.
    async layout() {
      const { nodes, triggerNodeChanges } = store.getState();
      triggerNodeChanges(nodes.map((n, i) => ({ type: "position", id: n.id,
        position: { x: (i * 7919) % 3000, y: (i * 104729) % 2000 } })));
      await this.settle(performance.now());
      const first = nodes[1].id;
      const before = store.getState().nodeLookup.get(first).position.x;
      const button = document.querySelector('[aria-label="Auto-layout nodos"]');
      const start = performance.now();
      button.click();
      return this.settle(start, () => store.getState().nodeLookup.get(first).position.x !== before);
    },
  };
  return true;
`;
