// A large request body on the canvas and "Exportar código" open: typing in
// the inspector and dragging a node, with the panel open against closed, in
// the same app session. The canvas holds a URL node feeding a request node
// whose body is BODY_KIB of JSON (SHAPE=lines: pretty-printed; SHAPE=line:
// one line), beside three small groups. Typing is 6 characters sent to the
// URL field of the inspector, timed from the first key to the painted frame
// that shows the last; dragging is the median frame interval while the URL
// node is dragged. Also how long the open panel takes to show what was typed.
//
// Each round starts every executable under test afresh and measures closed
// and open in turn (which goes first alternates), the executables
// alternating too. Medians over the rounds; the goal is open at most 1.2x
// closed.
//
//   bench/app-run.sh bench/large-body.mjs [label=]path ...   (ROUNDS=5 BODY_KIB=1024 SHAPE=lines)
import { By, binary, launchApp, until, waitFor } from "../tests/e2e/harness.mjs";
import { steps } from "../tests/e2e/steps.mjs";
import { dragFrames, FRAMES_SCRIPT, median } from "./frames.mjs";
import { findStore } from "./canvas-page.mjs";

const rounds = Number(process.env.ROUNDS ?? 5);
const bodyKiB = Number(process.env.BODY_KIB ?? 1024);
const shape = process.env.SHAPE ?? "lines";
if (shape !== "lines" && shape !== "line") throw new Error("SHAPE is lines or line");
const executables = (process.argv.slice(2).length ? process.argv.slice(2) : [binary]).map((arg) => {
  const at = arg.indexOf("=");
  return at > 0 ? { label: arg.slice(0, at), path: arg.slice(at + 1) } : { label: arg, path: arg };
});

/** A JSON list of records at least `kib` KiB long as written. */
function body(kib) {
  const records = [];
  let size = 0;
  for (let i = 0; size < kib * 1024; i++) {
    const record = {
      id: i,
      name: "Cliente " + i,
      email: `cliente${i}@example.com`,
      active: i % 3 === 0,
      balance: Math.round(i * 37.5) / 10,
      tags: ["norte", "mayorista", "2024"],
    };
    records.push(record);
    size += JSON.stringify(record, null, shape === "lines" ? 2 : 0).length + 4;
  }
  return JSON.stringify(records, null, shape === "lines" ? 2 : undefined);
}

// The nodes go in through the canvas library's change stream, as in
// canvas.mjs, to the store found as canvas-page.mjs finds it.
const setupScript = `
  const [text] = arguments;
  ${findStore}
  const nodes = [], edges = [];
  for (let g = 0; g < 4; g++) {
    const y = g * 160;
    nodes.push({ id: "u" + g, type: "url", position: { x: 40, y },
      data: { url: "http://127.0.0.1:9/clientes/" + g, headers: [], params: [] } });
    nodes.push({ id: "m" + g, type: "method", position: { x: 360, y },
      data: { method: "POST", headers: [], body: g === 0 ? text : '{"id": 1}', bodyType: "json",
              auth: "None", repeatCount: 1 } });
    edges.push({ id: "e" + g, source: "u" + g, target: "m" + g, type: "animated" });
  }
  const { triggerNodeChanges, triggerEdgeChanges } = store.getState();
  triggerNodeChanges(nodes.map((item) => ({ type: "add", item })));
  triggerEdgeChanges(edges.map((item) => ({ type: "add", item })));
  window.__benchStore = store;
  return true;`;

const URL_FIELD = 'aside[aria-label="Inspector"] input[placeholder="https://api.example.com/v1"]';

// Until the field holds what was typed and a frame showing it has been painted.
const shown = `
  const [want, done] = arguments;
  const input = document.querySelector(${JSON.stringify(URL_FIELD)});
  const check = () => {
    if (input.value.endsWith(want)) requestAnimationFrame(() => requestAnimationFrame(() => done()));
    else setTimeout(check, 5);
  };
  check();`;

async function session(executable, openFirst) {
  const app = await launchApp({ executable });
  const { driver } = app;
  const user = steps(app);
  const out = {};
  try {
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await user.enterAsGuest();
    await driver.wait(until.elementLocated(By.css(".react-flow")), 10000);
    driver.manage().setTimeouts({ script: 180000 });
    await driver.executeScript(setupScript, body(bodyKiB));
    await driver.executeScript(FRAMES_SCRIPT);
    await waitFor(
      async () => (await driver.findElements(By.css(".react-flow__node"))).length === 8,
      "the canvas",
    );
    await user.settle();

    const urlNode = () => driver.findElement(By.css('.react-flow__node[data-id="u0"]'));
    const setPanel = async (open) => {
      const shown = (await driver.findElements(By.css('aside[aria-label="Exportar código"]')))
        .length;
      if (!!shown !== open) await (await user.byText("Exportar código", "button")).click();
      if (open) await user.byText("Exportar código", "h2");
    };
    let typed = 0;
    const measure = async (open) => {
      await setPanel(open);
      await user.settle();
      // The inspector of the URL node; its URL field.
      await driver
        .actions({ async: true })
        .move({ origin: await urlNode(), x: 0, y: -24 })
        .click()
        .perform();
      const field = await driver.wait(until.elementLocated(By.css(URL_FIELD)), 10000);
      // A new text each time, so that what the export shows can be told apart.
      const keys = "/" + String.fromCharCode(97 + (typed++ % 20)).repeat(5);
      const start = Date.now();
      await field.sendKeys(keys);
      await driver.executeAsyncScript(shown, keys);
      const typing = Date.now() - start;
      let refresh = null;
      if (open) {
        const from = Date.now();
        await waitFor(
          () =>
            driver.executeScript(
              `return document.querySelector('[data-testid="export-code"]').textContent.includes(arguments[0])`,
              keys,
            ),
          "the export to show what was typed",
          120000,
        );
        refresh = Date.now() - from;
      }
      await (
        await driver.findElement(By.css('aside[aria-label="Inspector"] [aria-label="Cerrar"]'))
      ).click();
      const rect = await (await urlNode()).getRect();
      const drag = await dragFrames(driver, Math.round(rect.x + 40), Math.round(rect.y + 14), 2, 1);
      return { typing, drag, refresh };
    };
    for (const open of openFirst ? [true, false] : [false, true])
      out[open ? "open" : "closed"] = await measure(open);
  } finally {
    await app.quit();
  }
  return out;
}

const samples = new Map(executables.map((e) => [e.label, []]));
for (let r = 0; r < rounds; r++) {
  const turn = r % 2 ? [...executables].reverse() : executables;
  for (const executable of turn) {
    const out = await session(executable.path, r % 2 === 1);
    samples.get(executable.label).push(out);
    console.error(
      `round ${r + 1} ${executable.label}: closed typing ${out.closed.typing} ms, drag frame ` +
        `${out.closed.drag.toFixed(1)} ms; open typing ${out.open.typing} ms, drag frame ` +
        `${out.open.drag.toFixed(1)} ms, export shows the typing after ${out.open.refresh} ms`,
    );
  }
}

const fmt = (ms) => ms.toFixed(1).padStart(8);
console.log(
  `large body (${bodyKiB} KiB of JSON, ${shape === "lines" ? "pretty-printed" : "one line"}), ` +
    `"Exportar código" open against closed, median of ${rounds} rounds (ms)`,
);
console.log(
  "build".padEnd(14) +
    "typing closed    typing open  ratio   drag closed   drag open  ratio   export shows typing",
);
for (const { label } of executables) {
  const runs = samples.get(label);
  const m = (side, key) => median(runs.map((run) => run[side][key]));
  const typing = [m("closed", "typing"), m("open", "typing")];
  const drag = [m("closed", "drag"), m("open", "drag")];
  console.log(
    label.padEnd(14) +
      `${fmt(typing[0])}     ${fmt(typing[1])}  x${(typing[1] / typing[0]).toFixed(2)}  ` +
      `${fmt(drag[0])}    ${fmt(drag[1])}  x${(drag[1] / drag[0]).toFixed(2)}  ` +
      `${fmt(m("open", "refresh"))}`,
  );
}
