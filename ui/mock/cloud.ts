// The cloud copies of a signed-in user's mock APIs, behind one seam: the
// page's top plugs in the account area's functions at start, tests plug in a
// fake. Unplugged, every call fails with a clear text, which the screen only
// logs.
import type { HeaderPair } from "../shell/bridge";
import type { MethodBody, MockApi } from "./mockApis";

/** The cloud's copy of one API; the sidebar group is not part of it. */
export type MockApiCloudConfig = {
  id: string;
  name: string;
  methods: string[];
  fields: MockApi["fields"];
  pinned: boolean;
  path: string;
  method: string;
  statusCode: number;
  responseBody: string;
  responseHeaders: HeaderPair[];
  delayMs: number;
  methodBodies: Record<string, MethodBody>;
  sampleData: Record<string, string>[];
  port: number;
  isRunning: boolean;
  serverId: string | null;
};

export type MockApiCloud = {
  /** The user's configs, at most 20. */
  list(userId: string): Promise<unknown[]>;
  upsert(userId: string, config: MockApiCloudConfig): Promise<unknown>;
  remove(userId: string, apiId: string): Promise<unknown>;
};

const notConnected = () => Promise.reject(new Error("Copias en la nube no disponibles todavía"));

let cloud: MockApiCloud = { list: notConnected, upsert: notConnected, remove: notConnected };

export function plugMockApiCloud(functions: MockApiCloud): void {
  cloud = functions;
}

export const mockApiCloud = (): MockApiCloud => cloud;

export function cloudConfigOf(api: MockApi): MockApiCloudConfig {
  return {
    id: api.id,
    name: api.name,
    methods: api.methods,
    fields: api.fields,
    pinned: api.pinned,
    path: api.path,
    method: api.methods[0] ?? "GET",
    statusCode: api.statusCode,
    responseBody: api.responseBody,
    responseHeaders: api.responseHeaders,
    delayMs: api.delayMs,
    methodBodies: api.methodBodies,
    sampleData: api.sampleData,
    port: api.port,
    isRunning: api.running,
    serverId: api.serverId,
  };
}
