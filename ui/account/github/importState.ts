// The import screen's repositories and selection as one state with named
// changes. Analyses finish whenever they finish, so every change is applied to
// the state as it stands then: an add and a re-scan that overlap both land.
import type { DiscoveredEndpoint } from "../discoveredEndpoint";
import { endpointKey, type AnalysisResult, type GithubRepoEntry } from "./types";

export const REPOS_KEY = "varqo-github-repos";
export const SELECTED_REPO_KEY = "varqo-github-selected-repo";

export type ImportState = {
  repos: GithubRepoEntry[];
  selectedId: string | null;
  selectedKeys: ReadonlySet<string>;
  expanded: ReadonlySet<string>;
  detail: DiscoveredEndpoint | null;
  filter: string;
  rescanning: ReadonlySet<string>;
};

export type ImportAction =
  | { type: "select"; id: string }
  | { type: "toggleExpanded"; id: string }
  | { type: "filter"; text: string }
  | { type: "toggleEndpoint"; endpoint: DiscoveredEndpoint }
  | { type: "added"; entries: GithubRepoEntry[] }
  | { type: "removed"; id: string }
  | { type: "rescanStarted"; id: string }
  | { type: "rescanEnded"; id: string; result: AnalysisResult | null };

const keysOf = (repo: GithubRepoEntry | undefined) => new Set(repo?.endpoints.map(endpointKey));

const withItem = <T>(set: ReadonlySet<T>, item: T) => new Set(set).add(item);
function withoutItem<T>(set: ReadonlySet<T>, item: T) {
  const next = new Set(set);
  next.delete(item);
  return next;
}

/** The fields of an analysis that a repository entry copies. */
export function analysisFields(result: AnalysisResult) {
  const { endpoints, openapiUrl, baseUrl, cached, scanned } = result;
  return { endpoints, openapiUrl, baseUrl, cached, scanned };
}

export function importReducer(state: ImportState, action: ImportAction): ImportState {
  switch (action.type) {
    case "select": {
      const repo = state.repos.find((r) => r.id === action.id);
      if (!repo) return state;
      return {
        ...state,
        selectedId: repo.id,
        selectedKeys: keysOf(repo),
        detail: null,
        filter: "",
      };
    }
    case "toggleExpanded":
      return {
        ...state,
        expanded: state.expanded.has(action.id)
          ? withoutItem(state.expanded, action.id)
          : withItem(state.expanded, action.id),
      };
    case "filter":
      return { ...state, filter: action.text };
    case "toggleEndpoint": {
      const key = endpointKey(action.endpoint);
      return {
        ...state,
        selectedKeys: state.selectedKeys.has(key)
          ? withoutItem(state.selectedKeys, key)
          : withItem(state.selectedKeys, key),
        detail: action.endpoint,
      };
    }
    case "added": {
      // An add by address brings one entry; an import of account repositories
      // several, the first of which becomes the selected one.
      const [first] = action.entries;
      if (!first) return state;
      const expanded = new Set(state.expanded);
      for (const entry of action.entries) expanded.add(entry.id);
      return {
        ...state,
        repos: [...state.repos, ...action.entries],
        selectedId: first.id,
        selectedKeys: keysOf(first),
        expanded,
        // The detail belonged to the repository selected before.
        detail: null,
      };
    }
    case "removed": {
      const repos = state.repos.filter((r) => r.id !== action.id);
      const next = { ...state, repos, expanded: withoutItem(state.expanded, action.id) };
      if (state.selectedId !== action.id) return next;
      const first = repos[0];
      return { ...next, selectedId: first?.id ?? null, selectedKeys: keysOf(first), detail: null };
    }
    case "rescanStarted":
      return { ...state, rescanning: withItem(state.rescanning, action.id) };
    case "rescanEnded": {
      const next = { ...state, rescanning: withoutItem(state.rescanning, action.id) };
      const { result } = action;
      const index = state.repos.findIndex((r) => r.id === action.id);
      if (!result || index < 0) return next;
      const repo = { ...state.repos[index], ...analysisFields(result) };
      const repos = state.repos.map((r, i) => (i === index ? repo : r));
      if (state.selectedId !== repo.id) return { ...next, repos };
      return { ...next, repos, selectedKeys: keysOf(repo), detail: null };
    }
  }
}

/** The state a fresh screen starts from, given the stored list and id. */
export function initialImportState(repos: GithubRepoEntry[], storedId: string | null): ImportState {
  const selected = repos.find((r) => r.id === storedId) ?? repos[0];
  return {
    repos,
    selectedId: selected?.id ?? null,
    selectedKeys: keysOf(selected),
    expanded: new Set(selected ? [selected.id] : []),
    detail: null,
    filter: "",
    rescanning: new Set(),
  };
}

const isText = (v: unknown): v is string => typeof v === "string";

function storedEndpoints(value: unknown): DiscoveredEndpoint[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (e): e is DiscoveredEndpoint =>
      !!e && typeof e === "object" && isText(e.method) && isText(e.path) && isText(e.summary),
  );
}

/** The stored repositories; anything unreadable counts as none. */
export function loadStoredRepos(
  storage: Pick<Storage, "getItem"> = localStorage,
): GithubRepoEntry[] {
  let value: unknown;
  try {
    value = JSON.parse(storage.getItem(REPOS_KEY) ?? "null");
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  // An entry damaged by hand or by an older build is left out rather than
  // taking the screen down.
  return value
    .filter((r) => r && typeof r === "object" && isText(r.id) && isText(r.name) && isText(r.url))
    .map((r) => ({ ...r, endpoints: storedEndpoints(r.endpoints) }));
}

export function loadStoredSelectedId(storage: Pick<Storage, "getItem"> = localStorage) {
  try {
    return storage.getItem(SELECTED_REPO_KEY);
  } catch {
    return null;
  }
}

export function storeRepos(repos: GithubRepoEntry[]) {
  try {
    localStorage.setItem(REPOS_KEY, JSON.stringify(repos));
  } catch {
    // A full store keeps the list for this visit only.
  }
}

export function storeSelectedId(id: string | null) {
  try {
    if (id === null) localStorage.removeItem(SELECTED_REPO_KEY);
    else localStorage.setItem(SELECTED_REPO_KEY, id);
  } catch {
    // As above.
  }
}

/** "repo-" + the time in base 36 + "-" + five random base-36 digits. */
export function newRepoId(now = Date.now(), random = Math.random()): string {
  return "repo-" + now.toString(36) + "-" + random.toString(36).slice(2, 7);
}

/** A new entry for an analysed address. */
export function repoEntry(url: string, result: AnalysisResult): GithubRepoEntry {
  return { id: newRepoId(), name: result.title, url, ...analysisFields(result) };
}

/** Endpoints of the selected repository that pass the filter. */
export function filteredEndpoints(endpoints: DiscoveredEndpoint[], filter: string) {
  const text = filter.trim().toLowerCase();
  if (!text) return endpoints;
  return endpoints.filter((e) =>
    [e.method, e.path, e.summary].some((field) => field.toLowerCase().includes(text)),
  );
}

type ParamRow = { name: string; type: string; required: boolean };

/** Route parameters (path, header, any place but the query) and query parameters. */
export function splitParameters(endpoint: DiscoveredEndpoint): {
  route: ParamRow[];
  query: ParamRow[];
} {
  const params = endpoint.params ?? [];
  const row = (p: (typeof params)[number]) => ({
    name: p.name,
    type: p.type,
    required: p.required ?? false,
  });
  const route = params.filter((p) => p.in !== "query").map(row);
  for (const [, name] of endpoint.path.matchAll(/\{(\w+)\}/g)) {
    if (!route.some((r) => r.name === name)) route.push({ name, type: "string", required: true });
  }
  return { route, query: params.filter((p) => p.in === "query").map(row) };
}

/** The endpoints to hand over: the selected repository's, in order, whose key is selected. */
export function chosenEndpoints(state: ImportState): DiscoveredEndpoint[] {
  const repo = state.repos.find((r) => r.id === state.selectedId);
  return (repo?.endpoints ?? []).filter((e) => state.selectedKeys.has(endpointKey(e)));
}
