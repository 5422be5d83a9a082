// Starting and stopping the native servers of mock APIs, and starting again
// those that a window closed with "Cerrar y mantener abiertas" left recorded.
// Every answer is applied by id to the list as it stands when it arrives.
import { failureMessage } from "../shell/bridge";
import { invokeWithTimeout } from "../shell/ipc";
import { storeFailureReason } from "../shell/storage";
import { useEnvironmentStore } from "../workspace/environments/environmentStore";
import type { MockServerOutput } from "./bridge";
import { buildMockConfig, portOfUrl } from "./mockConfig";
import type { MockApi } from "./mockApis";
import { findMockApi, isStarting, setStarting, updateMockApi } from "./mockApiStore";
import {
  addRunningServer,
  clearRunningServers,
  readRunningServers,
  removeRunningServer,
} from "./runningServers";

const stopped = (api: MockApi): MockApi => ({ ...api, running: false, serverId: null });

/**
 * Starts the API's server. A second start of the same API while one is in
 * flight does nothing: it would only meet its own port taken.
 */
export async function startMockApi(api: MockApi, { restoring = false } = {}): Promise<void> {
  if (isStarting(api.id)) return;
  setStarting(api.id, true);
  const config = buildMockConfig(api, useEnvironmentStore.getState().getActiveVars());
  try {
    const answer = await invokeWithTimeout<MockServerOutput>("start_mock_server", { config });
    const port = portOfUrl(answer.url);
    if (!findMockApi(api.id)) {
      // Deleted while starting: nothing could stop this server later.
      invokeWithTimeout("stop_mock_server", { id: answer.id }).catch(() => {});
      return;
    }
    const failure = addRunningServer({ id: answer.id, apiId: api.id, name: api.name, port });
    updateMockApi(api.id, (a) => ({ ...a, running: true, serverId: answer.id, port }));
    if (failure) {
      window.alert(
        "El servidor está en marcha, pero no se pudo anotar: " +
          storeFailureReason(failure) +
          ". Al cerrar la ventana no se avisará de él.",
      );
    }
  } catch (error) {
    // In a new run the recorded server is gone with the old process.
    if (restoring) updateMockApi(api.id, stopped);
    window.alert("Error al iniciar: " + failureMessage(error));
  } finally {
    setStarting(api.id, false);
  }
}

/** Stops the API's server; whatever the answer, the page forgets it. */
export async function stopMockApi(api: MockApi): Promise<void> {
  const serverId = api.serverId;
  if (!serverId) return;
  try {
    await invokeWithTimeout("stop_mock_server", { id: serverId });
  } catch {
    // Gone already (a new run, a stop-all): forgetting it is all that is left.
  }
  removeRunningServer(serverId);
  // A start that answered meanwhile gave the API another server: keep that one.
  updateMockApi(api.id, (a) => (a.serverId === serverId ? stopped(a) : a));
}

/** Stops a server before its API is deleted; an error is ignored. */
export async function stopBeforeDelete(api: MockApi): Promise<void> {
  if (!api.running || !api.serverId) return;
  const serverId = api.serverId;
  removeRunningServer(serverId);
  await invokeWithTimeout("stop_mock_server", { id: serverId }).catch(() => {});
}

// The restore happens once per page load. A reload within the same run (the
// error screen's "Recargar") finds the recorded servers still running: their
// ports are taken by themselves, so starting them again would fail and lose
// their registry entries. The page's session storage survives a reload but
// not the process, which tells the two cases apart.
const RESTORED_MARK = "varqo-mock-restored";
let restoreDone = false;

function firstRestoreOfRun(): boolean {
  try {
    if (sessionStorage.getItem(RESTORED_MARK) !== null) return false;
    sessionStorage.setItem(RESTORED_MARK, "1");
  } catch {
    // Without session storage every load counts as a new run.
  }
  return true;
}

/**
 * At the first opening of the manager after the page loaded: the APIs whose
 * servers the last run left recorded, each started again. Answers them, in
 * list order, for the notice.
 */
export function restoreRecordedServers(list: MockApi[]): MockApi[] {
  if (restoreDone) return [];
  restoreDone = true;
  if (!firstRestoreOfRun()) return [];
  const registry = readRunningServers();
  if (registry.length === 0) return [];
  clearRunningServers();
  const recorded = new Set(registry.map((entry) => entry.apiId));
  const restored = list.filter((api) => recorded.has(api.id));
  for (const api of restored) void startMockApi(api, { restoring: true });
  return restored;
}
