// Records of the GitHub import.
import type { DiscoveredEndpoint } from "../discoveredEndpoint";

/** What the analysis of one repository found. */
export type AnalysisResult = {
  /** The repository name. */
  title: string;
  endpoints: DiscoveredEndpoint[];
  /** The address of the OpenAPI document the endpoints come from. */
  openapiUrl?: string;
  /** The document's base address. */
  baseUrl?: string;
  /** True when the endpoints come from the scan of route definitions. */
  scanned: boolean;
  /** True when the result was read from the cache. */
  cached?: boolean;
};

/** One connected repository of the import screen. */
export type GithubRepoEntry = {
  id: string;
  name: string;
  /** The address it was analysed from. */
  url: string;
  endpoints: DiscoveredEndpoint[];
  openapiUrl?: string;
  baseUrl?: string;
  cached?: boolean;
  scanned?: boolean;
};

/** The key that names an endpoint within its repository. */
export const endpointKey = (e: Pick<DiscoveredEndpoint, "method" | "path">) =>
  e.method + ":" + e.path;
