// What the GitHub import finds in a repository and hands to the workspace.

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
