// The page's mock API definitions and their one store, "varqo-mock-apis".
// The mock manager owns the list; GitHub import adds to it through the workspace.
import type { HeaderPair } from "../shell/bridge";
import type { FieldDef } from "./bridge";

/** One method's own answer. Stored records may lack any of the three. */
export type MethodBody = {
  statusCode?: number;
  responseBody?: string;
  responseHeaders?: HeaderPair[];
};

/** The page's definition of one mock API, from which a server's config is built. */
export type MockApi = {
  /** UUID version 4. */
  id: string;
  name: string;
  methods: string[];
  /** Without a leading "/". */
  path: string;
  port: number;
  running: boolean;
  serverId: string | null;
  statusCode: number;
  responseBody: string;
  responseHeaders: HeaderPair[];
  delayMs: number;
  /** Per method: status code, body and headers; a member exists once that method was edited. */
  methodBodies: Record<string, MethodBody>;
  /** `maxLength` is used by the page only. */
  fields: (FieldDef & { maxLength?: number })[];
  sampleData: Record<string, string>[];
  pinned: boolean;
  /** The group the sidebar lists it under; not part of the cloud copy. */
  collection?: string;
};

/** The body a mock API answers with while it has none of its own. */
export const defaultMockBody = JSON.stringify({ id: 1, name: "John Doe" }, null, 2);

export const MOCK_APIS_KEY = "varqo-mock-apis";
export const MOCK_API_LIMIT = 20;
export const MOCK_LIMIT_MESSAGE = "Límite de 20 APIs de prueba alcanzado";

/** The stored list as it stands; missing or unreadable counts as empty. */
export function readStoredMockApis(text: string | null): unknown[] {
  try {
    const value: unknown = JSON.parse(text ?? "null");
    return Array.isArray(value) ? value : [];
  } catch {
    return [];
  }
}

export function loadStoredMockApis(storage: Pick<Storage, "getItem"> = localStorage): unknown[] {
  return readStoredMockApis(storage.getItem(MOCK_APIS_KEY));
}
