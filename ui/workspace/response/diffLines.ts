// Line diff by position: no search for moved or inserted lines, so that two
// answers of one endpoint line up field by field.

export type DiffLine = { type: "same" | "added" | "removed"; line: string };

export function diffLines(left: string, right: string): DiffLine[] {
  const a = left.split("\n");
  const b = right.split("\n");
  const out: DiffLine[] = [];
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    if (i >= a.length) out.push({ type: "added", line: b[i] });
    else if (i >= b.length) out.push({ type: "removed", line: a[i] });
    else if (a[i] === b[i]) out.push({ type: "same", line: a[i] });
    else out.push({ type: "removed", line: a[i] }, { type: "added", line: b[i] });
  }
  return out;
}

/** A body re-indented by two blanks when it is JSON, else unchanged. */
export function prettyBody(body: string): string {
  try {
    return JSON.stringify(JSON.parse(body), null, 2);
  } catch {
    return body;
  }
}
