// What the GitHub import finds in a repository and hands to the workspace,
// and the screen's side of that hand-over.
import { joinPath } from "../shell/paths";

/** One endpoint found in a repository. */
export type DiscoveredEndpoint = {
  method: string;
  path: string;
  summary: string;
  description?: string;
  baseUrl?: string;
  params?: { name: string; type: string; required: boolean; in: string }[];
  headers?: { name: string; value: string }[];
  body?: string;
  contentType?: string;
};

/**
 * Base address put in front of an imported or proposed endpoint path that came
 * without one. A reserved example host, so nothing real is ever addressed by
 * accident.
 */
export const placeholderBaseUrl = "https://api.example.com";

/** The address an endpoint is called at: its own base, else its repository's, else the placeholder. */
export function endpointUrl(endpoint: DiscoveredEndpoint, repositoryBase = ""): string {
  const base = endpoint.baseUrl || repositoryBase || placeholderBaseUrl;
  return endpoint.path ? joinPath(base, endpoint.path) : base;
}

/** What the workspace hands the import screen in its place. */
export type GithubImportScreenProps = {
  onClose(): void;
  /** "Llevar a diagrama". */
  onImport(endpoints: DiscoveredEndpoint[]): void;
  /** "Crear Mock API". */
  onCreateMockApi(endpoints: DiscoveredEndpoint[]): void;
};
