// The config a server is started with, built from the page's mock API.
import type { HeaderPair } from "../shell/bridge";
import type { MethodConfig, MockConfig } from "./bridge";
import { defaultMockBody, type MockApi } from "./mockApis";
import { emptyRecord } from "./sampleData";

/** Variables as a map; a later variable with the same key wins. */
export function envVarsOf(vars: HeaderPair[]): Record<string, string> {
  const map = emptyRecord<string>();
  for (const { key, value } of vars) map[key] = value;
  return map;
}

export function buildMockConfig(api: MockApi, activeVars: HeaderPair[]): MockConfig {
  const headers = api.responseHeaders ?? [];
  const methodConfigs: MethodConfig[] = Object.entries(api.methodBodies).map(([method, m]) => ({
    method,
    status: m.statusCode ?? api.statusCode,
    headers: m.responseHeaders ?? headers,
    // An edited method with an empty body answers the default, not the API's body.
    body: m.responseBody ? m.responseBody : defaultMockBody,
  }));
  return {
    path: api.path,
    methods: api.methods,
    status: api.statusCode,
    headers,
    body: api.responseBody ? api.responseBody : defaultMockBody,
    port: api.port,
    delayMs: api.delayMs,
    methodConfigs,
    fields: api.fields,
    sampleData: api.sampleData,
    rateLimit: 0,
    envVars: envVarsOf(activeVars),
  };
}

/** The port written in a start answer's url ("http://127.0.0.1:" + port ...). */
export function portOfUrl(url: string): number {
  const match = /127\.0\.0\.1:(\d+)/.exec(url);
  return match ? Number(match[1]) : 0;
}
