// The page's one client of the hosted account backend. Its endpoint and
// project come from the installation's settings; without a usable endpoint
// there is no client at all, so nothing is ever sent to the SDK's default
// (public) endpoint.
import { Account, Client, Databases } from "appwrite";
import { getInstallationSettings } from "../shell/settings";

/**
 * How long one call to the backend may take. A backend that takes the
 * connection and never answers would otherwise hold every caller (and a
 * connection of the engine's few per host) for as long as it likes.
 */
export const BACKEND_CALL_LIMIT_MS = 30_000;

// Every call of the SDK goes through prepareRequest: the time limit goes on there.
class TimedClient extends Client {
  prepareRequest(...args: Parameters<Client["prepareRequest"]>) {
    const prepared = super.prepareRequest(...args);
    if (typeof AbortSignal.timeout === "function")
      (prepared.options as RequestInit).signal = AbortSignal.timeout(BACKEND_CALL_LIMIT_MS);
    return prepared;
  }
}

export interface Backend {
  client: Client;
  account: Account;
  databases: Databases;
}

function createBackend(): Backend | null {
  const { backendEndpoint, backendProject } = getInstallationSettings();
  if (!backendEndpoint) return null;
  try {
    const client = new TimedClient().setEndpoint(backendEndpoint).setProject(backendProject);
    return { client, account: new Account(client), databases: new Databases(client) };
  } catch (error) {
    // An endpoint the SDK refuses (not http/https) must not stop the page.
    console.error("[varqo] backend client:", error);
    return null;
  }
}

/** Created once, when the page script loads; null when no endpoint is configured. */
export const backend: Backend | null = createBackend();
