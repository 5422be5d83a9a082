// Whether a Node version meets an engines range of the forms package.json
// uses ("^20.19.0 || >=24.0.0"). Run directly, it judges the node running it
// against package.json's engines: exit 0 when it fits, 1 when not (the reason
// on standard error), 2 when the range has a form it cannot read. Written in
// syntax that old Node versions still parse, since old ones are what it meets.
import { readFileSync } from "fs";
import { resolve } from "path";
import { fileURLToPath } from "url";

function parse(version) {
  const m = /^v?(\d+)\.(\d+)\.(\d+)/.exec(version);
  if (!m) throw new RangeError('unreadable version "' + version + '"');
  return [Number(m[1]), Number(m[2]), Number(m[3])];
}

function compare(a, b) {
  return a[0] - b[0] || a[1] - b[1] || a[2] - b[2];
}

export function fits(version, range) {
  const v = parse(version);
  // Read every alternative before judging, so a bad one is never hidden by an
  // earlier one that matched.
  const alternatives = range.split("||").map(function (part) {
    const m = /^\s*(\^|>=)\s*(\d+\.\d+\.\d+)\s*$/.exec(part);
    if (!m)
      throw new RangeError('engines range "' + range + '": cannot read "' + part.trim() + '"');
    return { caret: m[1] === "^", min: parse(m[2]) };
  });
  return alternatives.some(function (a) {
    return compare(v, a.min) >= 0 && (!a.caret || v[0] === a.min[0]);
  });
}

export function engineRange() {
  const pkg = JSON.parse(readFileSync(new URL("../package.json", import.meta.url), "utf8"));
  return pkg.engines.node;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const range = engineRange();
  try {
    if (!fits(process.version, range)) {
      console.error("Node " + process.version + " does not meet the page toolchain's " + range);
      process.exit(1);
    }
  } catch (error) {
    console.error(error.message);
    process.exit(2);
  }
}
