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
import {
  findMockApi,
  isStarting,
  setServerNotice,
  setStarting,
  updateMockApi,
} from "./mockApiStore";
import {
  addRunningServer,
  clearRunningServers,
  readRunningServers,
  removeRunningServer,
} from "./runningServers";

const stopped = (api: MockApi): MockApi => ({ ...api, running: false, serverId: null });

/** Starts the API's server; what went wrong, if anything, is shown. */
export async function startMockApi(api: MockApi): Promise<void> {
  const problem = await startServer(api, false);
  if (problem) window.alert(problem);
}

/**
 * Starts the API's server and answers what went wrong, as the user is told
 * it, or null. A second start of the same API while one is in flight does
 * nothing: it would only meet its own port taken.
 */
async function startServer(api: MockApi, restoring: boolean): Promise<string | null> {
  if (isStarting(api.id)) return null;
  setStarting(api.id, true);
  const config = buildMockConfig(api, useEnvironmentStore.getState().getActiveVars());
  try {
    const answer = await invokeWithTimeout<MockServerOutput>("start_mock_server", { config });
    const port = portOfUrl(answer.url);
    if (!findMockApi(api.id)) {
      // Deleted while starting: nothing could stop this server later.
      invokeWithTimeout("stop_mock_server", { id: answer.id }).catch(() => {});
      return null;
    }
    const failure = addRunningServer({ id: answer.id, apiId: api.id, name: api.name, port });
    updateMockApi(api.id, (a) => ({ ...a, running: true, serverId: answer.id, port }));
    if (!failure) return null;
    return (
      "El servidor está en marcha, pero no se pudo anotar: " +
      storeFailureReason(failure) +
      ". Al cerrar la ventana no se avisará de él."
    );
  } catch (error) {
    // In a new run the recorded server is gone with the old process.
    if (restoring) updateMockApi(api.id, stopped);
    return "Error al iniciar: " + failureMessage(error);
  } finally {
    setStarting(api.id, false);
  }
}

/**
 * Stops the API's server; whatever the answer, the page forgets it. An API
 * shown running without a server id (a record stored or copied from the
 * cloud while it ran) has no server this page could stop: it is marked
 * stopped.
 */
export async function stopMockApi(api: MockApi): Promise<void> {
  const serverId = api.serverId;
  cancelRestart(api.id);
  if (!serverId) {
    updateMockApi(api.id, (a) => (a.serverId ? a : stopped(a)));
    return;
  }
  try {
    await invokeWithTimeout("stop_mock_server", { id: serverId });
  } catch {
    // Gone already (a new run, a stop-all): forgetting it is all that is left.
  }
  removeRunningServer(serverId);
  // A start that answered meanwhile gave the API another server: keep that one.
  updateMockApi(api.id, (a) => (a.serverId === serverId ? stopped(a) : a));
}

// ---- Edits of a running API ------------------------------------------------

/** Edits come in bursts (a keystroke each): the server starts again once they pause. */
export const RESTART_PAUSE_MS = 600;
/** The old server's port is freed just after its stop answers: a few tries cover that. */
const RESTART_TRIES = 10;
const RETRY_WAIT_MS = 100;

export const RESTART_PENDING = "Se reiniciará el servidor para aplicar los cambios…";
export const restartDone = (port: number) =>
  "Cambios aplicados: el servidor se reinició en el puerto " + port + ".";

const restarts = new Map<string, ReturnType<typeof setTimeout>>();

function cancelRestart(apiId: string): void {
  clearTimeout(restarts.get(apiId));
  restarts.delete(apiId);
  setServerNotice(apiId, null);
}

/** Whether the change alters what the API's server answers. */
function changesServer(before: MockApi, after: MockApi): boolean {
  return JSON.stringify(buildMockConfig(before, [])) !== JSON.stringify(buildMockConfig(after, []));
}

/**
 * Applies an edit to an API. A running server answers from the config it was
 * started with, so when the edit alters that config the server is started
 * again, on the same port, with the new one.
 */
export function editMockApi(apiId: string, change: (api: MockApi) => MockApi): void {
  const before = findMockApi(apiId);
  updateMockApi(apiId, change);
  const after = findMockApi(apiId);
  if (!before || !after?.running || !after.serverId || !changesServer(before, after)) return;
  setServerNotice(apiId, RESTART_PENDING);
  scheduleRestart(apiId);
}

function scheduleRestart(apiId: string): void {
  clearTimeout(restarts.get(apiId));
  restarts.set(
    apiId,
    setTimeout(() => {
      restarts.delete(apiId);
      void restartMockApi(apiId);
    }, RESTART_PAUSE_MS),
  );
}

async function startOnItsPort(config: ReturnType<typeof buildMockConfig>) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await invokeWithTimeout<MockServerOutput>("start_mock_server", { config });
    } catch (error) {
      if (attempt >= RESTART_TRIES) throw error;
      await new Promise((r) => setTimeout(r, RETRY_WAIT_MS));
    }
  }
}

async function restartMockApi(apiId: string): Promise<void> {
  const api = findMockApi(apiId);
  if (!api?.running || !api.serverId) {
    setServerNotice(apiId, null);
    return;
  }
  if (isStarting(apiId)) {
    // A restart is in flight: this one follows it.
    scheduleRestart(apiId);
    return;
  }
  const oldId = api.serverId;
  setStarting(apiId, true);
  try {
    await invokeWithTimeout("stop_mock_server", { id: oldId }).catch(() => {});
    removeRunningServer(oldId);
    const config = buildMockConfig(api, useEnvironmentStore.getState().getActiveVars());
    const answer = await startOnItsPort(config);
    const port = portOfUrl(answer.url);
    const now = findMockApi(apiId);
    if (!now || now.serverId !== oldId) {
      // Stopped or deleted meanwhile: the new server has nobody to stop it later.
      invokeWithTimeout("stop_mock_server", { id: answer.id }).catch(() => {});
      return;
    }
    addRunningServer({ id: answer.id, apiId, name: now.name, port });
    updateMockApi(apiId, (a) => ({ ...a, running: true, serverId: answer.id, port }));
    setServerNotice(apiId, restartDone(port));
  } catch (error) {
    updateMockApi(apiId, (a) => (a.serverId === oldId ? stopped(a) : a));
    setServerNotice(apiId, null);
    window.alert(
      "No se pudo reiniciar el servidor con los cambios: " +
        failureMessage(error) +
        ". La API quedó detenida.",
    );
  } finally {
    setStarting(apiId, false);
  }
}

/** Stops a server before its API is deleted; an error is ignored. */
export async function stopBeforeDelete(api: MockApi): Promise<void> {
  cancelRestart(api.id);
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

/** What went wrong with several restored servers, in one message. */
function restoreProblems(problems: { name: string; problem: string }[]): string {
  return (
    "No se pudieron restaurar todos los servidores:\n" +
    problems.map(({ name, problem }) => "• " + name + " — " + problem).join("\n")
  );
}

/**
 * At the first opening of the manager after the page loaded: the APIs whose
 * servers the last run left recorded, each started again. Answers them, in
 * list order, for the notice. What went wrong is told once all have answered,
 * in one message: a dialog for each would keep the user from the window
 * until the last one.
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
  const starts = restored.map((api) => startServer(api, true));
  void Promise.all(starts).then((answers) => {
    const problems = restored.flatMap((api, i) => {
      const problem = answers[i];
      return problem ? [{ name: api.name, problem }] : [];
    });
    if (problems.length === 1) window.alert(problems[0].problem);
    else if (problems.length > 1) window.alert(restoreProblems(problems));
  });
  return restored;
}
