// The one list of mock APIs the page works on. While the manager is open the
// list in memory is the truth; while it is closed the stored list is, so an
// answer that arrives after the manager closed (a start, a stop) lands on what
// is stored then and nothing written meanwhile is overwritten. A write that
// fails keeps the list in memory and says so; nothing is dropped to fit.
//
// The list is written after a pause in its changes, and the APIs that changed
// are copied to the cloud with it: deleting twenty APIs one after the other
// wrote the whole list twenty times and sent every API left each time. Until
// then the list in memory is the truth; leaving the page, closing the window
// and signing out write it at once.
import { create } from "zustand";
import type { DiscoveredEndpoint } from "../account/discoveredEndpoint";
import { useUserStore } from "../account/userStore";
import { afterPause } from "../shell/afterPause";
import { invokeWithTimeout } from "../shell/ipc";
import { beforeLeaving } from "../shell/leaving";
import { generateUuid, randomPort } from "../shell/ids";
import { storeFailureReason, storeItem } from "../shell/storage";
import { cloudConfigOf, mockApiCloud } from "./cloud";
import {
  loadStoredMockApis,
  MOCK_API_LIMIT,
  MOCK_APIS_KEY,
  MOCK_LIMIT_MESSAGE,
  type MockApi,
} from "./mockApis";
import { mergeCloudMockApis, normalizeMockApis } from "./normalize";
import { mockApisFromEndpoints } from "./operations";
import { clearRunningServers, readRunningServers, removeRunningServer } from "./runningServers";

type MockApiState = {
  list: MockApi[];
  /** Shown to the user while the list could not be stored; null once it is. */
  storeProblem: string | null;
  /** Ids of the APIs whose start has not answered yet. */
  starting: string[];
  /** What the panel says about an API's server beyond its state (a restart), by API id. */
  notices: Record<string, string>;
  /** The API that the manager selects as it next opens: the first of those just added for it. */
  toReveal: string | null;
};

export const useMockApiStore = create<MockApiState>()(() => ({
  list: [],
  storeProblem: null,
  starting: [],
  notices: {},
  toReveal: null,
}));

let screenOpen = false;
// The list changed and not yet written, or null.
let unsaved: MockApi[] | null = null;

function base(): MockApi[] {
  const { list, storeProblem } = useMockApiStore.getState();
  return screenOpen || storeProblem || unsaved ? list : normalizeMockApis(loadStoredMockApis());
}

/**
 * Records whose id is empty or repeats an earlier one get a fresh id: tabs,
 * the registry and cloud copies find an API by id, and two sharing one would
 * change together.
 */
export function withUniqueIds(list: MockApi[], newId: () => string): MockApi[] {
  const seen = new Set<string>();
  return list.map((api) => {
    const unique = api.id !== "" && !seen.has(api.id) ? api : { ...api, id: newId() };
    seen.add(unique.id);
    return unique;
  });
}

/** At each opening of the manager: the stored list, unless the last write failed. */
export function loadMockApiList(): void {
  screenOpen = false;
  useMockApiStore.setState({ list: withUniqueIds(base(), generateUuid) });
}

/** While the manager is shown, its list in memory is the one changes apply to. */
export function setMockScreenOpen(open: boolean): void {
  screenOpen = open;
}

export const STORE_PROBLEM_PREFIX = "No se pudieron guardar las APIs de prueba: ";

/** Writes the list to local storage and, for a signed-in user, to the cloud. */
function writeMockApis(list: MockApi[]): void {
  const failure = storeItem(MOCK_APIS_KEY, JSON.stringify(list));
  useMockApiStore.setState({
    storeProblem: failure
      ? STORE_PROBLEM_PREFIX +
        storeFailureReason(failure) +
        ". Siguen disponibles mientras la aplicación esté abierta; libera espacio (por ejemplo, borrando grupos del historial) para guardarlas."
      : null,
  });
  const user = useUserStore.getState().user;
  if (!user) return;
  if (copied?.userId !== user.$id) copied = { userId: user.$id, apis: new WeakSet() };
  for (const api of list) {
    // A change makes a new record; one the account's cloud was given already is not sent again.
    if (copied.apis.has(api)) continue;
    copied.apis.add(api);
    mockApiCloud()
      .upsert(user.$id, cloudConfigOf(api))
      .catch((error) => console.error("[varqo] save mock api batch:", error));
  }
}

// The records each write gave the signed-in account's cloud.
let copied: { userId: string; apis: WeakSet<MockApi> } | null = null;

// A burst of clicks (deleting APIs one after the other) is a second or so apart.
export const MOCK_WRITE_PAUSE_MS = 1000;
export const MOCK_WRITE_MAX_WAIT_MS = 3000;

const writer = afterPause(
  () => {
    const list = unsaved;
    unsaved = null;
    if (list) writeMockApis(list);
  },
  MOCK_WRITE_PAUSE_MS,
  MOCK_WRITE_MAX_WAIT_MS,
);
let flushesBeforeLeaving = false;

/** Writes the list now when a change of it waits. */
export function flushMockApis(): void {
  writer.flush();
}

/** Makes `list` the list; it is written and copied after a pause in the changes. */
export function saveMockApis(list: MockApi[]): void {
  useMockApiStore.setState({ list });
  unsaved = list;
  if (!flushesBeforeLeaving) {
    flushesBeforeLeaving = true;
    beforeLeaving(flushMockApis);
  }
  writer.poke();
}

/** Applies a change to the list as it stands now, then stores and copies it. */
export function updateMockApis(change: (list: MockApi[]) => MockApi[]): void {
  saveMockApis(change(base()));
}

/** Changes the API of that id, wherever it now stands in the list; no API, no change. */
export function updateMockApi(id: string, change: (api: MockApi) => MockApi): void {
  updateMockApis((list) => list.map((api) => (api.id === id ? change(api) : api)));
}

export const findMockApi = (id: string): MockApi | undefined => base().find((a) => a.id === id);

/**
 * New APIs before the others (GitHub import). Refuses with the limit's alert,
 * adding nothing, when they would pass the cap; answers whether they were added.
 */
export function addMockApisFirst(created: MockApi[]): boolean {
  const list = base();
  if (list.length + created.length > MOCK_API_LIMIT) {
    window.alert(MOCK_LIMIT_MESSAGE);
    return false;
  }
  saveMockApis([...created, ...list]);
  useMockApiStore.setState({ toReveal: created[0]?.id ?? null });
  return true;
}

/** GitHub import's "Crear Mock API": a new API per endpoint, first; answers whether they were added. */
export const addMockApisFromEndpoints = (endpoints: DiscoveredEndpoint[]): boolean =>
  addMockApisFirst(mockApisFromEndpoints(endpoints, { uuid: generateUuid, port: randomPort }));

/** The API the manager should select as it opens, once. */
export function takeToReveal(): string | null {
  const id = useMockApiStore.getState().toReveal;
  useMockApiStore.setState({ toReveal: null });
  return id;
}

export function setStarting(id: string, on: boolean): void {
  const { starting } = useMockApiStore.getState();
  useMockApiStore.setState({
    starting: on ? [...starting, id] : starting.filter((s) => s !== id),
  });
}

export const isStarting = (id: string) => useMockApiStore.getState().starting.includes(id);

/** Sets or (with null) clears the notice of an API's server. */
export function setServerNotice(id: string, text: string | null): void {
  const { [id]: _, ...rest } = useMockApiStore.getState().notices;
  useMockApiStore.setState({ notices: text === null ? rest : { ...rest, [id]: text } });
}

/** The signed-in user's cloud list joined with the local one; a failure only logs. */
export async function loadMockApisFromCloud(userId: string): Promise<void> {
  // Changes still waiting for their pause go out first, so the listing (which
  // prefers this machine's unsent copies) knows them.
  flushMockApis();
  const asked = new Map(base().map((api) => [api.id, api]));
  let configs: unknown[];
  try {
    configs = await mockApiCloud().list(userId);
  } catch (error) {
    console.error("[varqo] load mock apis:", error);
    return;
  }
  // Signed out or switched meanwhile: that list is not this user's.
  if (useUserStore.getState().user?.$id !== userId) return;
  // An API changed or deleted here while the list was on its way keeps this machine's version.
  const now = new Map(base().map((api) => [api.id, api]));
  const cloud = normalizeMockApis(configs).flatMap((remote) => {
    const was = asked.get(remote.id);
    const mine = now.get(remote.id);
    if (was && !mine) return [];
    return mine && mine !== was ? [mine] : [remote];
  });
  updateMockApis((list) => withUniqueIds(mergeCloudMockApis(list, cloud), generateUuid));
  // The account's list, stored at once.
  flushMockApis();
}

/** This machine's mock APIs as the cloud copies read them. */
export const mockApiCloudSource = {
  read: (id: string) => {
    const api = findMockApi(id);
    return api ? cloudConfigOf(api) : null;
  },
  keys: () => base().map((api) => api.id),
  /** Deleted on another machine: its server stops and it leaves the list. */
  drop(id: string) {
    const api = findMockApi(id);
    if (!api) return;
    if (api.running && api.serverId) {
      removeRunningServer(api.serverId);
      invokeWithTimeout("stop_mock_server", { id: api.serverId }).catch(() => {});
    }
    updateMockApis((list) => list.filter((a) => a.id !== id));
  },
};

/**
 * The list and its servers leave with the account that owned them; the
 * stored list is gone already, so the next opening finds nothing.
 */
export function forgetMockApis(): void {
  // What waits is the leaving owner's: written before it goes with the rest.
  flushMockApis();
  if (readRunningServers().length > 0 || base().some((api) => api.running))
    invokeWithTimeout("stop_all_mock_servers").catch((error) =>
      console.error("[varqo] stop mock servers:", error),
    );
  clearRunningServers();
  copied = null;
  useMockApiStore.setState({ list: [], storeProblem: null, starting: [], notices: {} });
}

export function deleteCloudCopy(apiId: string): void {
  const user = useUserStore.getState().user;
  if (!user) return;
  mockApiCloud()
    .remove(user.$id, apiId)
    .catch((error) => console.error("[varqo] delete mock api:", error));
}
