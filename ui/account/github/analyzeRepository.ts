// The analysis of one repository address: an OpenAPI or Swagger document at
// the root of "main" when there is one that lists endpoints, else a scan of
// route definitions in the source files.
import type { DiscoveredEndpoint } from "../discoveredEndpoint";
import { readAnalysisCache, writeAnalysisCache } from "./analysisCache";
import { fetchText, GithubFailure, githubBases, rawFileUrl, requestLimits } from "./githubApi";
import { parseOpenApiEndpoints } from "./openApiEndpoints";
import { parseGithubUrl } from "./repoAddress";
import { scanRepositoryRoutes, type ScanProgress } from "./routeScan";
import type { AnalysisResult } from "./types";

export const OPENAPI_FILE_NAMES = [
  "openapi.json",
  "openapi.yml",
  "openapi.yaml",
  "swagger.json",
  "swagger.yaml",
];

export function invalidAddressMessage(): string {
  return "URL de GitHub inválida. Ej: " + githubBases().web + "/owner/repo";
}

async function findDocument(
  owner: string,
  repo: string,
  progress: ScanProgress,
): Promise<{ endpoints: DiscoveredEndpoint[]; baseUrl?: string; openapiUrl: string } | null> {
  for (const name of OPENAPI_FILE_NAMES) {
    const url = rawFileUrl(owner, repo, "main", name);
    try {
      const { response, text } = await fetchText(url, {}, requestLimits.documentBytes);
      if (!response.ok) continue;
      progress.answered = true;
      const found = parseOpenApiEndpoints(text, name.endsWith(".json"));
      if (found.endpoints.length > 0) return { ...found, openapiUrl: url };
    } catch {
      // Unreachable, too slow or too large: the next name.
    }
  }
  return null;
}

/**
 * Analyses a repository address, from the cache when a fresh entry exists.
 * Fails for an address that names no repository, and with a `GithubFailure`
 * for a repository GitHub does not show and under its rate limit. A result that rests on
 * no answer at all (offline, every request refused) is not cached, so the
 * repository is read again as soon as the service can be reached; `progress`
 * tells the caller whether that was the case.
 */
export async function analyzeRepository(
  address: string,
  progress: ScanProgress = { answered: false },
): Promise<AnalysisResult> {
  const name = parseGithubUrl(address);
  if (!name) throw new Error(invalidAddressMessage());
  const cached = readAnalysisCache(address);
  if (cached) {
    progress.answered = true;
    return cached;
  }

  const document = await findDocument(name.owner, name.repo, progress);
  let endpoints: DiscoveredEndpoint[] = [];
  let scanned = false;
  if (document) endpoints = document.endpoints;
  else {
    try {
      endpoints = await scanRepositoryRoutes(name.owner, name.repo, progress);
      scanned = true;
    } catch (error) {
      // A missing repository or the rate limit is the user's to hear of;
      // anything else counts as nothing found.
      if (error instanceof GithubFailure) throw error;
    }
  }
  const result: AnalysisResult = {
    title: name.repo,
    endpoints,
    ...(document && { openapiUrl: document.openapiUrl }),
    ...(document?.baseUrl !== undefined && { baseUrl: document.baseUrl }),
    scanned,
  };
  if (progress.answered) writeAnalysisCache(address, result);
  return result;
}
