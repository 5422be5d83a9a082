// The records that other screens hand to the workspace: what the mock manager's
// "Probar" and the GitHub import pass in, and the mock API record the
// workspace writes for GitHub endpoints. Only the fields read here are typed.

/** One endpoint found in a repository by the GitHub import. */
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

/** A field definition of a mock API record. */
export type MockFieldDef = { name: string; type: string; value?: string; maxLength?: number };

/** The page's definition of one mock API, as kept under "varqo-mock-apis". */
export type MockApiRecord = {
  id: string;
  name: string;
  methods: string[];
  path: string;
  port: number;
  running: boolean;
  serverId: string | null;
  statusCode: number;
  responseBody: string;
  responseHeaders: { key: string; value: string }[];
  delayMs: number;
  methodBodies: Record<string, unknown>;
  fields: MockFieldDef[];
  sampleData: Record<string, string>[];
  pinned: boolean;
  collection?: string;
};

/** What "Probar" needs of a mock API. */
export type MockApiForTest = Pick<MockApiRecord, "name" | "methods" | "path" | "port">;

export const MOCK_APIS_KEY = "varqo-mock-apis";
export const MOCK_API_LIMIT = 20;
export const MOCK_LIMIT_MESSAGE = "Límite de 20 APIs de prueba alcanzado";

/**
 * Base address put in front of an imported endpoint path that came without
 * one. A reserved example host, so nothing real is ever addressed by accident.
 */
export const placeholderBaseUrl = "https://api.example.com";
