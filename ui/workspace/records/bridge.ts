// The records of `make_request`, the workspace's one command.
import type { HeaderPair } from "../../shell/bridge";

export type { CommandError, HeaderPair } from "../../shell/bridge";
export { isCommandError, isHeaderPair } from "../../shell/bridge";

/** The argument "input" of `make_request`: one fully expanded request. */
export type RequestInput = {
  url: string;
  method: string;
  headers: HeaderPair[];
  body?: string;
  bodyType?: string;
  authType?: string;
  authValue?: string;
};

/** What one run of `make_request` answers; failed runs are stored in the same shape. */
export type ResponseOutput = {
  status: number;
  statusText: string;
  headers: HeaderPair[];
  body: string;
  durationMs: number;
};
