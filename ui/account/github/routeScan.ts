// Endpoints read from route definitions in a repository's source files: the
// file tree of "main" (else "master"), the likeliest 80 source files, and the
// recognisers of each file's language.
import type { DiscoveredEndpoint } from "../discoveredEndpoint";
import {
  fetchText,
  githubApiHeaders,
  isRateLimit,
  notFoundFailure,
  rateLimitFailure,
  rawFileUrl,
  repoApiUrl,
  requestLimits,
} from "./githubApi";
import { emptyFacts, linkRoutes, type OwnedRoute, type RouteFile } from "./routeMounts";
import { mountReaders } from "./routeMountsByLanguage";
import { recognisersByExtension, scannedExtensions } from "./routeRecognisers";
import { endpointKey } from "./types";

export const SCAN_FILE_LIMIT = 80;
const BRANCHES = ["main", "master"] as const;

const ROUTE_WORD = /(?:routes|api|controllers?|handlers?|endpoints|views)\b/i;
const ENTRY_NAME = /\b(?:server|app|main|router)\b/i;
const ROUTE_SUFFIX = /\.(?:route|routes|controller|handler|endpoint|view)\.\w+$/;
const PARAMETER = /:(\w+)/g;
/** Flask's "<name>" and "<converter:name>". */
const ANGLE_PARAMETER = /<(?:[^<>:]*:)?(\w+)>/g;
/** Text filled in when the program runs ("${VERSION}", "#{id}"): no route as written. */
const TEMPLATE_TEXT = /[$#]\{/;
/**
 * Tests and their fixtures define routes of their own (a throwaway
 * "/wrong_path/{param}") and call the application's with clients that look
 * like routes: folders of tests and the usual names of test files.
 */
const TEST_FOLDER = /(?:^|\/)(?:test|tests|spec|__tests__|testdata)\//i;
const TEST_FILE =
  /(?:_test\.go|(?:^|\/)test_[^/]*\.py|_test\.py|(?:^|\/)conftest\.py|\.(?:spec|test)\.[cm]?[jt]sx?|_spec\.rb)$/;

/** True for a file of tests, whose routes are none of the application's. */
export function isTestFile(path: string): boolean {
  return TEST_FOLDER.test(path) || TEST_FILE.test(path);
}

/** The text after the last "." lower-cased; a path without "." is its own. */
export function extensionOf(path: string): string {
  return path.slice(path.lastIndexOf(".") + 1).toLowerCase();
}

/** How likely a file is to define routes: 3, 2 or 1. */
export function filePriority(path: string): 3 | 2 | 1 {
  if (ROUTE_WORD.test(path)) return 3;
  const name = path.slice(path.lastIndexOf("/") + 1);
  if (ENTRY_NAME.test(name)) return 2;
  if (ROUTE_SUFFIX.test(name)) return 3;
  return 1;
}

export type TreeEntry = { path?: unknown; type?: unknown; size?: unknown };

/**
 * The source files worth fetching, likeliest first, at most 80. Files the
 * tree says are past the size a scan reads are left out before counting.
 */
export function scanCandidates(tree: readonly TreeEntry[]): string[] {
  const candidates: string[] = [];
  for (const entry of tree) {
    if (entry.type !== "blob" || typeof entry.path !== "string") continue;
    const path = entry.path;
    if (path.includes("node_modules") || path.includes(".git/")) continue;
    if (!scannedExtensions.has(extensionOf(path)) || isTestFile(path)) continue;
    if (typeof entry.size === "number" && entry.size > requestLimits.sourceFileBytes) continue;
    candidates.push(path);
  }
  return candidates
    .map((path) => ({ path, priority: filePriority(path) }))
    .sort((a, b) => b.priority - a.priority)
    .slice(0, SCAN_FILE_LIMIT)
    .map((c) => c.path);
}

/**
 * What one file says of routes: each route its recognisers find, with the
 * router it is registered on, and the routers, mounts and constants that
 * place those routers.
 */
export function readRouteFile(path: string, text: string): RouteFile {
  const extension = extensionOf(path);
  const mounts = mountReaders[extension]?.(path, text);
  const routes: OwnedRoute[] = [];
  // The same route on the same router once: the rest only repeat it.
  const seen = new Set<string>();
  for (const recognise of recognisersByExtension[extension] ?? []) {
    for (const match of recognise(text)) {
      if (match.path === undefined || TEMPLATE_TEXT.test(match.path)) continue;
      const owner = mounts ? mounts.owner(match.at) : null;
      const key =
        match.method +
        " " +
        match.path +
        " " +
        (owner === null ? "" : owner.kind === "local" ? "=" + owner.id : JSON.stringify(owner));
      if (seen.has(key)) continue;
      seen.add(key);
      routes.push({ method: match.method, path: match.path, owner });
    }
  }
  return { path, routes, facts: mounts?.facts ?? emptyFacts() };
}

/**
 * The endpoints of files read together, per file: each route at the paths
 * its router is mounted at across all of them, in the order found, each
 * key once per file.
 */
export function endpointsOfFiles(files: readonly RouteFile[]): DiscoveredEndpoint[][] {
  return linkRoutes(files).map((routes) => {
    const found: DiscoveredEndpoint[] = [];
    const seen = new Set<string>();
    for (const route of routes) {
      if (TEMPLATE_TEXT.test(route.path)) continue;
      const routePath = route.path.replace(ANGLE_PARAMETER, "{$1}").replace(PARAMETER, "{$1}");
      if (routePath === "" || routePath === "/") continue;
      const key = endpointKey({ method: route.method, path: routePath });
      if (seen.has(key)) continue;
      seen.add(key);
      found.push({
        method: route.method,
        path: routePath,
        summary: route.method + " " + routePath,
      });
    }
    return found;
  });
}

/** The routes one file defines, in the order found, each key once. */
export function routesInFile(path: string, text: string): DiscoveredEndpoint[] {
  return endpointsOfFiles([readRouteFile(path, text)])[0];
}

export type ScanProgress = { answered: boolean };

/**
 * The repository's file tree: the first of "main" and "master" that answers
 * with JSON. Null when neither does. Fails with a `GithubFailure` under the
 * rate limit, and when neither branch is found because the repository itself
 * is not (it does not exist, or it is private and the token cannot see it).
 */
async function readTree(
  owner: string,
  repo: string,
  progress: ScanProgress,
): Promise<{ branch: string; tree: TreeEntry[] } | null> {
  const headers = await githubApiHeaders();
  let notFound = 0;
  for (const branch of BRANCHES) {
    let answer: Awaited<ReturnType<typeof fetchText>>;
    try {
      answer = await fetchText(
        repoApiUrl(owner, repo, "/git/trees/" + branch + "?recursive=1"),
        headers,
      );
    } catch {
      continue; // Unreachable or too slow: the next branch.
    }
    const { response, text } = answer;
    if (isRateLimit(response)) throw rateLimitFailure(response);
    if (response.status === 404) notFound++;
    if (!response.ok) continue;
    try {
      const body: unknown = JSON.parse(text);
      progress.answered = true;
      const tree = (body as { tree?: unknown } | null)?.tree;
      return { branch, tree: Array.isArray(tree) ? tree : [] };
    } catch {
      // Not JSON: the next branch.
    }
  }
  if (notFound === BRANCHES.length) {
    // Both branches missing: is the repository there at all?
    const { response } = await fetchText(repoApiUrl(owner, repo, ""), headers);
    if (isRateLimit(response)) throw rateLimitFailure(response);
    if (response.status === 404) throw notFoundFailure(owner, repo, "Authorization" in headers);
    progress.answered = true;
  }
  return null;
}

/**
 * The endpoints the repository's source files define. Files that cannot be
 * read are passed over; `progress.answered` says whether anything answered.
 */
export async function scanRepositoryRoutes(
  owner: string,
  repo: string,
  progress: ScanProgress = { answered: false },
): Promise<DiscoveredEndpoint[]> {
  const found = await readTree(owner, repo, progress);
  if (!found) return [];
  // Every file is read before any route is placed: a router is often
  // mounted in a file other than its own.
  const files: RouteFile[] = [];
  for (const path of scanCandidates(found.tree)) {
    let text: string;
    try {
      const answer = await fetchText(
        rawFileUrl(owner, repo, found.branch, path),
        {},
        requestLimits.sourceFileBytes,
      );
      if (!answer.response.ok) continue;
      text = answer.text;
    } catch {
      continue;
    }
    files.push(readRouteFile(path, text));
  }
  const endpoints: DiscoveredEndpoint[] = [];
  const seen = new Set<string>();
  for (const endpoint of endpointsOfFiles(files).flat()) {
    const key = endpointKey(endpoint);
    if (seen.has(key)) continue;
    seen.add(key);
    endpoints.push(endpoint);
  }
  return endpoints;
}
