import type { IncomingHttpHeaders, IncomingMessage } from "node:http";

export const FAKE_TOKEN: string;
export const FAKE_EMAIL: string;

export type FakeFiles = Record<string, string | Buffer>;
export type FakeRepo = {
  files: FakeFiles;
  branch?: string;
  private?: boolean;
  description?: string | null;
  /** Sizes the tree listing states instead of the real ones (null: none). */
  treeSizes?: Record<string, number | null>;
};
export type FakeReply = {
  status: number;
  headers?: Record<string, string>;
  body?: string | Buffer;
};
export type Override = (
  req: IncomingMessage,
  url: URL,
) => FakeReply | { after: Promise<unknown> } | "hang" | undefined;
export type Received = { method: string; url: string; headers: IncomingHttpHeaders; body: string };
export type FakeServer = {
  port: number;
  url: string;
  received: Received[];
  requests(): Received[];
  close(): Promise<void>;
};

export function fixtureFiles(name: string): FakeFiles;
export function fixtureRepos(): Record<string, FakeRepo>;

export function startGithubFakes(options?: {
  repos?: Record<string, FakeRepo>;
  token?: string;
}): Promise<{
  web: FakeServer;
  api: FakeServer;
  raw: FakeServer;
  state: {
    repos: Record<string, FakeRepo>;
    token: string;
    issuedToken: string;
    rateLimited: boolean;
    accountRepos: unknown[] | undefined;
    api: Override | undefined;
    raw: Override | undefined;
  };
  settings: {
    githubWebBase: string;
    githubApiBase: string;
    githubRawBase: string;
    githubClientId: string;
    githubClientSecret: string;
  };
  reset(): void;
  close(): Promise<unknown>;
}>;
