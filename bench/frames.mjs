// Frame timing on the real app, shared by the benchmarks that drag on the
// canvas: a recorder of animation-frame timestamps installed in the page,
// and the median frame interval while the real pointer drags.

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

/** Installs window.__frames: start() records frame timestamps, stop() answers the intervals. */
export const FRAMES_SCRIPT = `
  window.__frames = {
    start() {
      const stamps = [];
      let on = true;
      const tick = (t) => { stamps.push(t); if (on) requestAnimationFrame(tick); };
      requestAnimationFrame(tick);
      this.stop = () => { on = false; return stamps.slice(1).map((t, i) => t - stamps[i]); };
    },
  };`;

/** Median frame interval while the pointer drags from (x, y) in 60 small steps of (dx, dy). */
export async function dragFrames(driver, x, y, dx, dy) {
  await driver.executeScript("window.__frames.start()");
  let actions = driver.actions({ async: true }).move({ origin: "viewport", x, y }).press();
  for (let i = 1; i <= 60; i++)
    actions = actions.move({ origin: "viewport", x: x + i * dx, y: y + i * dy, duration: 16 });
  await actions.release().perform();
  return median(await driver.executeScript("return window.__frames.stop()"));
}
