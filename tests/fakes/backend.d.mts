// Types of the fake account backend for the page's tests.
export const DATABASE_ID: string;
export const COLLECTIONS: Record<
  string,
  Record<string, { type: "string" | "integer"; size?: number; required: boolean }>
>;

export type FakeDocument = {
  $id: string;
  $permissions: string[];
  [attribute: string]: unknown;
};

export type FakeUser = { $id: string; email: string; name: string; [key: string]: unknown };

export type FakeBackend = {
  port: number;
  url: string;
  endpoint: string;
  project: string;
  hits: string[];
  /** "METHOD /path STATUS" of every answer under /v1. */
  answered: string[];
  /** `password` null: an account made by a provider sign-in. */
  addUser(user: { email: string; password: string | null; name?: string; id?: string }): FakeUser;
  users(): FakeUser[];
  userByEmail(email: string): FakeUser | undefined;
  sessionCount(userId: string): number;
  issueToken(userId: string, options?: { provider?: string; providerAccessToken?: string }): string;
  /** null: the consent page never goes on; `error`: the provider refuses with that code. */
  setProviderIdentity(
    provider: string,
    identity: { email: string; name?: string; accessToken?: string } | { error: string } | null,
  ): void;
  addDocument(
    collection: string,
    data: Record<string, unknown>,
    ownerId: string,
    permissions?: string[],
  ): FakeDocument;
  /** Cuts every request until set back, as an unreachable service. */
  setDown(down: boolean): void;
  /** Takes every API request and answers none until set back, as a service that hangs. */
  setSilent(silent: boolean): void;
  /** Ends every session of the user, as an expiry or a sign-out elsewhere would. */
  endSessions(userId: string): void;
  /** The stored documents of a collection: the user's, or everyone's. */
  documents(collection: string, userId?: string): FakeDocument[];
  close(): Promise<void>;
};

export function startFakeBackend(options?: {
  project?: string;
  origins?: string[];
  routes?: Record<string, unknown>;
  latencyMs?: number;
  consoleBase?: string;
}): Promise<FakeBackend>;
