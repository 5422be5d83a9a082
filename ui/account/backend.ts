// The page's one client of the hosted account backend. Its endpoint and
// project come from the installation's settings; without a usable endpoint
// there is no client at all, so nothing is ever sent to the SDK's default
// (public) endpoint.
import { Account, Client, Databases } from "appwrite";
import { getInstallationSettings } from "../shell/settings";

export interface Backend {
  client: Client;
  account: Account;
  databases: Databases;
}

function createBackend(): Backend | null {
  const { backendEndpoint, backendProject } = getInstallationSettings();
  if (!backendEndpoint) return null;
  try {
    const client = new Client().setEndpoint(backendEndpoint).setProject(backendProject);
    return { client, account: new Account(client), databases: new Databases(client) };
  } catch (error) {
    // An endpoint the SDK refuses (not http/https) must not stop the page.
    console.error("[varqo] backend client:", error);
    return null;
  }
}

/** Created once, when the page script loads; null when no endpoint is configured. */
export const backend: Backend | null = createBackend();
