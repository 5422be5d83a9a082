// The running-server registry: the mock servers this page started and has not
// stopped. It lives in local storage so that servers kept open at close can be
// started again in the next run.
import { storeItem, type StoreFailure } from "../shell/storage";

export interface RunningServerEntry {
  /** Server id answered by start_mock_server. */
  id: string;
  /** Id of the mock API the server was started for. */
  apiId: string;
  /** The API's name at the start. */
  name: string;
  /** The port the server got. */
  port: number;
}

export const RUNNING_SERVERS_KEY = "varqo-running-servers";

/** The registry; empty when the key is absent or does not hold a JSON list. */
export function readRunningServers(): RunningServerEntry[] {
  let parsed: unknown;
  try {
    const raw = localStorage.getItem(RUNNING_SERVERS_KEY);
    if (raw === null) return [];
    parsed = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed.filter(
    (entry): entry is RunningServerEntry => typeof entry === "object" && entry !== null,
  );
}

function writeRunningServers(entries: RunningServerEntry[]): StoreFailure | null {
  return storeItem(RUNNING_SERVERS_KEY, JSON.stringify(entries));
}

/**
 * Appends the entry unless one with the same server id is there already.
 * Answers why the registry could not be written, null when it was.
 */
export function addRunningServer(entry: RunningServerEntry): StoreFailure | null {
  const entries = readRunningServers();
  if (entries.some((e) => e.id === entry.id)) return null;
  return writeRunningServers([...entries, entry]);
}

export function removeRunningServer(serverId: string): StoreFailure | null {
  return writeRunningServers(readRunningServers().filter((e) => e.id !== serverId));
}

export function clearRunningServers(): void {
  localStorage.removeItem(RUNNING_SERVERS_KEY);
}
