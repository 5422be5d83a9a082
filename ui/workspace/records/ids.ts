// Identifiers of canvas nodes and edges. Every source of ids (palette, mock
// test, GitHub import, assistant, stored flows) must leave ids unique on the
// canvas; `uniqueId` is the one way to make a taken id unique.

/** Nodes added from the palette or duplicated. */
export function paletteNodeId(nowMs: number = Date.now()): string {
  return "node-" + nowMs;
}

/** The three ids of the mock manager's "Probar" flow. */
export function mockTestIds(nowMs: number = Date.now()) {
  return {
    urlId: "mock-url-" + nowMs,
    methodId: "mock-method-" + nowMs,
    edgeId: "mock-edge-" + nowMs,
  };
}

/** The three ids of endpoint number `index` (from 0) of a GitHub import. */
export function githubImportIds(index: number) {
  return {
    urlId: "gh-url-" + index,
    methodId: "gh-method-" + index,
    edgeId: "gh-edge-" + index,
  };
}

/** Proposal-local id of a proposed node that carries none. */
export function proposalNodeId(index: number): string {
  return "node-" + index;
}

/**
 * `id` itself when it is free, else `id` + "-" + the smallest number from 2
 * that gives a free id. The chosen id is added to `taken`, so a series of
 * calls over one set never hands out the same id twice.
 */
export function uniqueId(id: string, taken: Set<string>): string {
  let candidate = id;
  for (let n = 2; taken.has(candidate); n++) candidate = id + "-" + n;
  taken.add(candidate);
  return candidate;
}
