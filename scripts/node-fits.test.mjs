import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";
import { engineRange, fits } from "./node-fits.mjs";

const range = "^20.19.0 || ^22.13.0 || >=24.0.0";

test("a version fits when one alternative of the range admits it", () => {
  const cases = [
    ["v18.20.4", false], // Debian 12's own
    ["20.18.9", false],
    ["20.19.0", true],
    ["v20.20.2", true],
    ["21.7.3", false], // a caret stays on its major line
    ["22.12.0", false],
    ["22.13.0", true],
    ["23.11.0", false],
    ["24.0.0", true],
    ["26.1.0", true], // ">=" has no upper bound
  ];
  for (const [version, expected] of cases) assert.equal(fits(version, range), expected, version);
});

test("a range or version it cannot read is an error, not a verdict", () => {
  assert.throws(() => fits("20.19.0", "20.x"), /cannot read "20.x"/);
  assert.throws(() => fits("20.19.0", "^20.19.0 || ~22.13.0"), /cannot read "~22.13.0"/);
  assert.throws(() => fits("latest", range), /unreadable version/);
});

test("package.json's range is readable and admits the node running the tests", () => {
  assert.equal(fits(process.version, engineRange()), true);
  // Run as a program it judges the node running it.
  execFileSync(process.execPath, [new URL("node-fits.mjs", import.meta.url).pathname]);
});
