// Records of the mock server commands that the page writes and reads.
import type { HeaderPair } from "../shell/bridge";

/** A mock record field; `type` is "string", "int", "bool" or "float". */
export type FieldDef = { name: string; type: string; value?: string };

/** The answer of one method, overriding the API's own. */
export type MethodConfig = { method: string; status: number; headers: HeaderPair[]; body: string };

/** Argument `config` of start_mock_server. */
export type MockConfig = {
  path: string;
  methods: string[];
  status: number;
  headers: HeaderPair[];
  body: string;
  /** 0 asks for any free port. */
  port: number;
  delayMs: number;
  methodConfigs: MethodConfig[];
  fields: FieldDef[];
  sampleData: Record<string, string>[];
  /** Requests per minute; 0 is no limit. */
  rateLimit: number;
  envVars: Record<string, string>;
};

/** Answer of start_mock_server: "http://127.0.0.1:" + port (+ "/" + path), and the server id. */
export type MockServerOutput = { url: string; id: string };

/** One request a running server logged, as "/__inspect" and "/__history" answer it. */
export type RequestLogEntry = { method: string; path: string; body: string };
