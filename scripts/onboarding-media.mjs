// Records the onboarding pictures and videos in ui/public/ from the real app:
// it drives the executable through the end-to-end harness against a small
// JSON API on 127.0.0.1, takes WebDriver screenshots and grabs the X display
// with ffmpeg for the clips. Run it through scripts/onboarding-media.sh, which
// provides the virtual display and the session bus.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { By, fakeService, launchApp, root, sleep, until, waitFor } from "../tests/e2e/harness.mjs";
import { steps } from "../tests/e2e/steps.mjs";

const out = join(root, "ui/public");
const work = mkdtempSync(join(tmpdir(), "varqo-media-"));
// A 4:3 window, so that a whole-window picture fills the 4:3 media box.
const WIDTH = 1024;
const HEIGHT = 768;

if (!process.env.DISPLAY) {
  console.error("No X display: run scripts/onboarding-media.sh");
  process.exit(1);
}

const ff = (...args) =>
  execFileSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", ...args]);

/** A JSON API with a little latency, so that the run button's sending state shows. */
async function usersApi() {
  let served = 0;
  const users = [
    { id: 1, name: "Ada Lovelace", email: "ada@example.com", role: "admin" },
    { id: 2, name: "Alan Turing", email: "alan@example.com", role: "editor" },
    { id: 3, name: "Grace Hopper", email: "grace@example.com", role: "viewer" },
  ];
  const api = await fakeService({
    "/users": (_req, res) => {
      served++;
      setTimeout(() => {
        res.writeHead(200, {
          "content-type": "application/json",
          "x-request-id": `req-${1000 + served}`,
          "x-total-count": String(users.length),
        });
        res.end(JSON.stringify({ page: 1, served, users }));
      }, 350);
    },
  });
  return { ...api, served: () => served };
}

const recorders = new Set();

/** Grabs the app window (top-left of the screen, no window manager) until stopped. */
function record(name) {
  const file = join(work, `${name}.mkv`);
  const grab = spawn(
    "ffmpeg",
    [
      "-hide_banner",
      "-loglevel",
      "error",
      "-y",
      "-f",
      "x11grab",
      "-draw_mouse",
      "0",
      "-framerate",
      "20",
      "-video_size",
      `${WIDTH}x${HEIGHT}`,
      "-i",
      `${process.env.DISPLAY}+0,0`,
      "-c:v",
      "libx264",
      "-preset",
      "ultrafast",
      "-qp",
      "0",
      file,
    ],
    { stdio: ["pipe", "ignore", "inherit"] },
  );
  const started = Date.now();
  recorders.add(grab);
  return {
    file,
    async stop() {
      // Let the last state stay on screen for a moment before the cut.
      await sleep(800);
      grab.stdin.end("q");
      await new Promise((r) => grab.on("exit", r));
      recorders.delete(grab);
      return (Date.now() - started) / 1000;
    },
  };
}

/**
 * Encodes a grabbed clip: crop (x, y, w, h in window pixels), scale to width
 * `scale`, speed up by `speed`. H.264 baseline, yuv420p and no audio, which
 * WebKitGTK's GStreamer plays inline.
 */
function encodeClip(source, target, { crop, scale, speed = 1, start = 0 }) {
  const [x, y, w, h] = crop.map((v) => Math.round(v / 2) * 2);
  const filters = [
    `crop=${w}:${h}:${x}:${y}`,
    `setpts=PTS/${speed}`,
    `scale=${scale}:-2:flags=lanczos`,
    "fps=15",
  ].join(",");
  ff(
    "-ss",
    String(start),
    "-i",
    source,
    "-vf",
    filters,
    "-c:v",
    "libx264",
    "-profile:v",
    "baseline",
    "-level",
    "3.0",
    "-preset",
    "veryslow",
    "-crf",
    "30",
    "-pix_fmt",
    "yuv420p",
    "-an",
    "-movflags",
    "+faststart",
    target,
  );
}

/** Crops a screenshot and writes an optimised PNG. */
function writePicture(screenshot, target, { crop, scale }) {
  const [x, y, w, h] = crop.map(Math.round);
  const raw = join(work, "raw.png");
  writeFileSync(raw, screenshot, "base64");
  const filters = [`crop=${w}:${h}:${x}:${y}`];
  if (scale) filters.push(`scale=${scale}:-1:flags=lanczos`);
  ff("-i", raw, "-vf", filters.join(","), "-frames:v", "1", target);
  execFileSync("pngquant", [
    "--force",
    "--skip-if-larger",
    "--quality=70-95",
    "--ext",
    ".png",
    target,
  ]);
  execFileSync("optipng", ["-quiet", "-o5", target]);
}

/** Helpers that frame the recording: finding, measuring and panning. */
function workspace(app) {
  const { driver } = app;
  const find = (css) => driver.findElement(By.css(css));
  const byText = (text, tag = "*") =>
    driver.wait(until.elementLocated(By.xpath(`//${tag}[normalize-space()='${text}']`)), 10000);
  const rect = (css) =>
    driver.executeScript(
      `const r = document.querySelector(arguments[0]).getBoundingClientRect();
       return [r.x, r.y, r.width, r.height];`,
      css,
    );
  return {
    find,
    byText,
    rect,
    /** Turns the real mouse wheel over a point of the window (no window manager: it sits at 0,0). */
    zoomOut(x, y, steps) {
      execFileSync("xdotool", [
        "mousemove",
        String(Math.round(x)),
        String(Math.round(y)),
        "click",
        "--repeat",
        String(steps),
        "--delay",
        "60",
        "5",
      ]);
    },
    /** The nodes' bounding box in window pixels. */
    nodesBox: () =>
      driver.executeScript(
        `const rs = [...document.querySelectorAll(".react-flow__node")].map((n) => n.getBoundingClientRect());
         const x = Math.min(...rs.map((r) => r.left)), y = Math.min(...rs.map((r) => r.top));
         const r = Math.max(...rs.map((r) => r.right)), b = Math.max(...rs.map((r) => r.bottom));
         return [x, y, r - x, b - y];`,
      ),
    /** Pans the canvas by dragging the empty pane so the nodes centre on (x, y). */
    async centreNodes(x, y) {
      const [bx, by, bw, bh] = await this.nodesBox();
      const [px, py, pw, ph] = await rect(".react-flow__pane");
      const dx = Math.round(x - (bx + bw / 2));
      const dy = Math.round(y - (by + bh / 2));
      // Start from the corner of the pane that keeps the whole drag inside it.
      const start = {
        x: Math.round(dx > 0 ? px + 10 : px + pw - 10),
        y: Math.round(dy > 0 ? py + 10 : py + ph - 10),
      };
      await driver
        .actions({ async: true })
        .move({ origin: "viewport", ...start })
        .press()
        .move({ origin: "viewport", x: start.x + dx, y: start.y + dy, duration: 500 })
        .release()
        .perform();
    },
  };
}

/** A 4:3 crop box of the given width centred on a rectangle, kept inside the window. */
function around([x, y, w, h], width, ratio = 3 / 4) {
  const height = width * ratio;
  const left = Math.min(Math.max(0, x + w / 2 - width / 2), WIDTH - width);
  const top = Math.min(Math.max(0, y + h / 2 - height / 2), HEIGHT - height);
  return [left, top, width, height];
}

const api = await usersApi();
const app = await launchApp();
try {
  const { driver } = app;
  const ws = workspace(app);
  const user = steps(app);
  await driver.manage().window().setRect({ width: WIDTH, height: HEIGHT });
  await user.enterAsGuest();
  await user.openPalette();
  await ws.find('[data-testid="palette-url"]');
  await sleep(600);

  // Slide 1: the empty workspace with the palette open.
  writePicture(await driver.takeScreenshot(), join(out, "slide1.png"), {
    crop: [0, 0, WIDTH, HEIGHT],
    scale: 800,
  });

  // Slide 2: build a URL node and a request node, connect them and run the
  // request three times.
  const build = record("build");
  await sleep(500);
  await user.addFromPalette("url");
  await sleep(400);
  await user.addFromPalette("get");
  await sleep(400);
  await (await ws.find('[aria-label="Auto-layout nodos"]')).click();
  await sleep(600);
  // Between the sidebar and where the inspector will open, at a size that fits there.
  const [cx, cy, cw, ch] = await ws.rect(".react-flow__pane");
  for (let i = 0; i < 12 && (await ws.nodesBox())[2] > 470; i++) {
    ws.zoomOut(cx + cw / 2, cy + ch / 2, 1);
    await sleep(250);
  }
  await ws.centreNodes((cx + WIDTH - 288) / 2, 260);
  await sleep(400);
  await user.connect("url", "method", { duration: 450 });
  await waitFor(
    async () => (await driver.findElements(By.css(".react-flow__edge"))).length === 1,
    "the edge",
  );
  await sleep(300);
  const urlInput = await ws.find('.react-flow__node-url input[aria-label="URL"]');
  await urlInput.click();
  for (const chunk of `${api.url}/users`.match(/.{1,4}/g)) {
    await urlInput.sendKeys(chunk);
    await sleep(40);
  }
  await sleep(300);
  // Open the request node's inspector and ask for three runs.
  await (await ws.find(".react-flow__node-method [data-testid='request-node'] span")).click();
  const repeat = await driver.wait(
    until.elementLocated(By.css('input[aria-label="Repetir"]')),
    10000,
  );
  await sleep(400);
  await repeat.click();
  await repeat.sendKeys(Key.END, Key.BACK_SPACE, Key.BACK_SPACE, "3");
  await sleep(500);
  await user.run();
  await waitFor(() => api.served() === 3, "three requests");
  await ws.byText("Respuestas (3)", "h3");
  await sleep(1200);
  const buildSeconds = await build.stop();

  // Slide 3: the inspector and the answers, scrolled through.
  const panelCss = 'aside[aria-label="Inspector"]';
  const panelRect = await ws.rect(panelCss);
  const inspect = record("inspect");
  await sleep(600);
  const panel = await ws.find(panelCss);
  const scroller = await driver.executeScript(
    `let el = arguments[0].querySelector('[data-testid="status-bar"]');
     while (el && el.scrollHeight <= el.clientHeight + 1) el = el.parentElement;
     return el;`,
    panel,
  );
  const scrollTo = (css) =>
    driver.executeScript(
      `const [scroller, css] = arguments;
       const target = document.querySelector(css);
       const top = target.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
       scroller.scrollTo({ top: scroller.scrollTop + top - 40, behavior: "smooth" });`,
      scroller,
      css,
    );
  await scrollTo('[data-testid="status-bar"]');
  await sleep(1500);
  const headers = await panel.findElement(By.xpath(".//summary[starts-with(., 'Headers (')]"));
  await headers.click();
  await sleep(1500);
  await (await ws.byText("Diff", "button")).click();
  await sleep(500);
  await (await ws.find('select[aria-label="Derecha"] option[value="2"]')).click();
  await sleep(300);
  await scrollTo('[data-testid="diff"]');
  await sleep(1800);
  await inspect.stop();

  // Pictures of slide 3: the first answer in the inspector, and the two nodes.
  await (await ws.byText("Normal", "button")).click();
  await (await ws.byText("Prettify", "button")).click();
  await sleep(300);
  await scrollTo('[data-testid="status-bar"]');
  await sleep(800);
  const shot = await driver.takeScreenshot();
  const [px, py, pw, ph] = panelRect;
  // 2 columns by 2 rows of the media grid: a little taller than wide.
  writePicture(shot, join(out, "slide3.png"), {
    crop: [px, py, pw, Math.min(ph, pw * 1.27)],
  });
  const nodes = await ws.nodesBox();
  // 2 columns by 1 row: wide.
  const wide = Math.min(WIDTH, nodes[2] + 40);
  writePicture(shot, join(out, "slide3(2).png"), { crop: around(nodes, wide, 0.61) });

  encodeClip(build.file, join(out, "video-slide2.mp4"), {
    crop: [0, 0, WIDTH, HEIGHT],
    scale: 800,
    speed: Math.max(1, buildSeconds / 8),
  });
  // 3 columns by 3 rows: taller than wide; the inspector with the request node.
  const narrow = HEIGHT * 0.79;
  encodeClip(inspect.file, join(out, "video-slide3.mp4"), {
    crop: [WIDTH - narrow, 0, narrow, HEIGHT],
    scale: 480,
  });

  for (const name of [
    "slide1.png",
    "video-slide2.mp4",
    "video-slide3.mp4",
    "slide3.png",
    "slide3(2).png",
  ])
    console.log(`${name}\t${statSync(join(out, name)).size} bytes`);
} catch (error) {
  writeFileSync(
    join(tmpdir(), "varqo-media-failure.png"),
    await app.driver.takeScreenshot(),
    "base64",
  );
  throw error;
} finally {
  for (const grab of recorders) grab.kill();
  await app.quit();
  await api.close();
  rmSync(work, { recursive: true, force: true });
}
