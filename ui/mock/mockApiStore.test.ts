import { useUserStore, type AccountUser } from "../account/userStore";
import { plugMockApiCloud, type MockApiCloud, type MockApiCloudConfig } from "./cloud";
import { MOCK_APIS_KEY, type MockApi } from "./mockApis";
import { fillLocalStorage, mockApi } from "./testing";
import { finishBeforeLeaving } from "../shell/leaving";
import {
  addMockApisFirst,
  deleteCloudCopy,
  flushMockApis,
  forgetMockApis,
  loadMockApiList,
  loadMockApisFromCloud,
  MOCK_WRITE_PAUSE_MS,
  saveMockApis,
  setMockScreenOpen,
  STORE_PROBLEM_PREFIX,
  updateMockApis,
  useMockApiStore,
  withUniqueIds,
} from "./mockApiStore";

const api = (id: string, extra: Partial<MockApi> = {}) =>
  mockApi(id, { path: "p", port: 30000, ...extra });
const ids = () => useMockApiStore.getState().list.map((a) => a.id);
const settle = () => new Promise((r) => setTimeout(r, 0));

/** A cloud that records every call and answers from `lists`. */
function fakeCloud(lists: Record<string, unknown[] | Error> = {}) {
  const calls: { op: string; userId: string; arg?: unknown }[] = [];
  const cloud: MockApiCloud = {
    list: async (userId) => {
      calls.push({ op: "list", userId });
      const answer = lists[userId] ?? [];
      if (answer instanceof Error) throw answer;
      return answer;
    },
    upsert: async (userId, config) => {
      calls.push({ op: "upsert", userId, arg: config });
      if (config.name === "falla") throw new Error("cuota");
    },
    remove: async (userId, apiId) => {
      calls.push({ op: "remove", userId, arg: apiId });
      throw new Error("sin red");
    },
  };
  plugMockApiCloud(cloud);
  return calls;
}
const signIn = (id: string | null) =>
  useUserStore.getState().setUser(id ? ({ $id: id } as AccountUser) : null);

let errors: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  // A write an earlier test left waiting goes before the store is emptied.
  flushMockApis();
  localStorage.clear();
  useMockApiStore.setState({ list: [], storeProblem: null, starting: [] });
  setMockScreenOpen(false);
  signIn(null);
  errors = vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => errors.mockRestore());

describe("storing the list", () => {
  it("writes the whole list, even past 20, so nothing stored is ever dropped", () => {
    const many = Array.from({ length: 23 }, (_, i) => api("a" + i));
    saveMockApis(many);
    flushMockApis();
    expect(JSON.parse(localStorage.getItem(MOCK_APIS_KEY)!)).toHaveLength(23);
  });

  it("writes after a pause in the changes, at the latest three seconds on, and at once on leaving", () => {
    vi.useFakeTimers();
    try {
      const writes = vi.spyOn(Storage.prototype, "setItem");
      const stored = () => (JSON.parse(localStorage.getItem(MOCK_APIS_KEY)!) as MockApi[]).length;
      // Twenty deletions one after the other: one write.
      saveMockApis(Array.from({ length: 20 }, (_, i) => api("a" + i)));
      for (let n = 19; n >= 0; n--) {
        vi.advanceTimersByTime(50);
        updateMockApis((all) => all.slice(0, n));
        expect(ids()).toHaveLength(n);
      }
      expect(writes).toHaveBeenCalledTimes(0);
      vi.advanceTimersByTime(MOCK_WRITE_PAUSE_MS);
      expect(writes).toHaveBeenCalledTimes(1);
      expect(stored()).toBe(0);

      // Changes that never pause still go every three seconds.
      for (let i = 0; i < 25; i++) {
        updateMockApis((all) => [...all, api("b" + i)]);
        vi.advanceTimersByTime(300);
      }
      expect(writes).toHaveBeenCalledTimes(3);

      updateMockApis((all) => [...all, api("último")]);
      finishBeforeLeaving();
      expect(writes).toHaveBeenCalledTimes(4);
      expect(stored()).toBe(26);
      writes.mockRestore();
    } finally {
      vi.useRealTimers();
    }
  });

  it("keeps the list in memory and says why when local storage is full, until a write succeeds", () => {
    const emptyAgain = fillLocalStorage();
    loadMockApiList();
    setMockScreenOpen(true);
    updateMockApis(() => [api("a", { responseBody: "y".repeat(200_000) })]);
    flushMockApis();
    const { list, storeProblem } = useMockApiStore.getState();
    expect(list.map((a) => a.id)).toEqual(["a"]);
    expect(storeProblem).toMatch(STORE_PROBLEM_PREFIX + "el almacenamiento local está lleno");

    // Reopening the manager keeps the list it could not store.
    setMockScreenOpen(false);
    loadMockApiList();
    expect(ids()).toEqual(["a"]);

    emptyAgain();
    updateMockApis((all) => [...all, api("b")]);
    flushMockApis();
    expect(useMockApiStore.getState().storeProblem).toBeNull();
    expect(JSON.parse(localStorage.getItem(MOCK_APIS_KEY)!)).toHaveLength(2);
  });

  it("gives a fresh id to records whose id is empty or repeated", () => {
    let n = 0;
    const list = withUniqueIds([api(""), api("x"), api("x"), api("y")], () => "new" + ++n);
    expect(list.map((a) => a.id)).toEqual(["new1", "x", "new2", "y"]);
  });
});

describe("GitHub import's APIs", () => {
  it("go first when they fit, and are refused with the limit's alert when they would pass 20", () => {
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    localStorage.setItem(
      MOCK_APIS_KEY,
      JSON.stringify(Array.from({ length: 17 }, (_, i) => api("s" + i))),
    );
    expect(addMockApisFirst([api("n1"), api("n2"), api("n3")])).toBe(true);
    flushMockApis();
    const stored = JSON.parse(localStorage.getItem(MOCK_APIS_KEY)!) as MockApi[];
    expect(stored.slice(0, 4).map((a) => a.id)).toEqual(["n1", "n2", "n3", "s0"]);
    expect(addMockApisFirst([api("n4")])).toBe(false);
    expect(alert).toHaveBeenCalledWith("Límite de 20 APIs de prueba alcanzado");
    expect(JSON.parse(localStorage.getItem(MOCK_APIS_KEY)!)).toHaveLength(20);
    alert.mockRestore();
  });
});

describe("cloud copies", () => {
  it("a guest's changes never reach the cloud", () => {
    const calls = fakeCloud();
    saveMockApis([api("a")]);
    flushMockApis();
    expect(calls).toEqual([]);
  });

  it("a change waiting when the account leaves still reaches its cloud", async () => {
    const calls = fakeCloud();
    signIn("u1");
    saveMockApis([api("a", { name: "cambiada" })]);
    expect(calls).toEqual([]);
    forgetMockApis();
    await settle();
    expect(calls.map((c) => [c.op, c.userId, (c.arg as MockApiCloudConfig).name])).toEqual([
      ["upsert", "u1", "cambiada"],
    ]);
    expect(ids()).toEqual([]);
  });

  it("copies every API of a signed-in user, in order, without the group; failures only log", async () => {
    const calls = fakeCloud();
    signIn("u1");
    saveMockApis([
      api("a", { methods: [], collection: "G", running: true, serverId: "mock_1" }),
      api("b", { name: "falla" }),
    ]);
    flushMockApis();
    await settle();
    const configs = calls.map((c) => c.arg as MockApiCloudConfig);
    expect(calls.map((c) => [c.op, c.userId])).toEqual([
      ["upsert", "u1"],
      ["upsert", "u1"],
    ]);
    expect(Object.keys(configs[0])).toEqual([
      "id",
      "name",
      "methods",
      "fields",
      "pinned",
      "path",
      "method",
      "statusCode",
      "responseBody",
      "responseHeaders",
      "delayMs",
      "methodBodies",
      "sampleData",
      "port",
      "isRunning",
      "serverId",
    ]);
    expect(configs[0]).toMatchObject({ method: "GET", isRunning: true, serverId: "mock_1" });
    expect(errors).toHaveBeenCalledWith("[varqo] save mock api batch:", new Error("cuota"));
  });

  it("sends only the APIs that changed since the account's cloud was last given the list", async () => {
    const calls = fakeCloud();
    signIn("u1");
    loadMockApiList();
    setMockScreenOpen(true);
    saveMockApis([api("a"), api("b"), api("c")]);
    flushMockApis();
    updateMockApis((all) => all.filter((a) => a.id !== "a"));
    flushMockApis();
    updateMockApis((all) => all.map((a) => (a.id === "c" ? { ...a, name: "nueva" } : a)));
    flushMockApis();
    // Another account is given them all.
    signIn("u2");
    updateMockApis((all) => all);
    flushMockApis();
    await settle();
    expect(calls.map((c) => [c.userId, (c.arg as MockApiCloudConfig).name])).toEqual([
      ["u1", "API a"],
      ["u1", "API b"],
      ["u1", "API c"],
      ["u1", "nueva"],
      ["u2", "API b"],
      ["u2", "nueva"],
    ]);
  });

  it("joins the user's cloud list with the local one and stores the result at once", async () => {
    fakeCloud({
      u1: [
        { id: "c", name: "de la nube", isRunning: false },
        { id: "a", name: "remota" },
      ],
    });
    signIn("u1");
    localStorage.setItem(MOCK_APIS_KEY, JSON.stringify([api("a"), api("local")]));
    loadMockApiList();
    setMockScreenOpen(true);
    await loadMockApisFromCloud("u1");
    expect(useMockApiStore.getState().list.map((a) => [a.id, a.name])).toEqual([
      ["c", "de la nube"],
      ["a", "remota"],
      ["local", "API local"],
    ]);
    expect(
      (JSON.parse(localStorage.getItem(MOCK_APIS_KEY)!) as MockApi[]).map((a) => a.id),
    ).toEqual(["c", "a", "local"]);
  });

  it("sends what waits before asking for the list, and keeps what changes while it is on its way", async () => {
    const calls: string[] = [];
    let answer = (_: unknown[]) => {};
    plugMockApiCloud({
      list: () => {
        calls.push("list");
        return new Promise((resolve) => (answer = resolve));
      },
      upsert: async (_, config) => void calls.push(`upsert ${config.id} ${config.pinned}`),
      remove: async () => {},
    });
    signIn("u1");
    localStorage.setItem(MOCK_APIS_KEY, JSON.stringify([api("a"), api("b"), api("c")]));
    loadMockApiList();
    setMockScreenOpen(true);
    // Pinned just before the load, still waiting for its pause: the listing
    // (which prefers unsent copies) must know it.
    updateMockApis((list) => list.map((x) => (x.id === "a" ? { ...x, pinned: true } : x)));
    const loading = loadMockApisFromCloud("u1");
    expect(calls).toContain("upsert a true");
    expect(calls.at(-1)).toBe("list");
    updateMockApis((list) => list.filter((x) => x.id !== "b"));
    updateMockApis((list) => list.map((x) => (x.id === "c" ? { ...x, name: "nuevo" } : x)));
    answer(["a", "b", "c"].map((id) => ({ id, name: "de la nube", pinned: id === "a" })));
    await loading;
    expect(useMockApiStore.getState().list.map((x) => [x.id, x.name, x.pinned])).toEqual([
      ["a", "de la nube", true],
      ["c", "nuevo", false],
    ]);
  });

  it("a failed load logs and keeps the list; a load for a user who left is dropped", async () => {
    fakeCloud({ u1: new Error("403"), u2: [{ id: "z" }] });
    signIn("u1");
    localStorage.setItem(MOCK_APIS_KEY, JSON.stringify([api("a")]));
    loadMockApiList();
    setMockScreenOpen(true);
    await loadMockApisFromCloud("u1");
    expect(errors).toHaveBeenCalledWith("[varqo] load mock apis:", new Error("403"));
    expect(ids()).toEqual(["a"]);
    await loadMockApisFromCloud("u2");
    expect(ids()).toEqual(["a"]);
  });

  it("deletes the cloud copy of a signed-in user's API; a failure only logs", async () => {
    const calls = fakeCloud();
    deleteCloudCopy("a");
    signIn("u1");
    deleteCloudCopy("a");
    await settle();
    expect(calls).toEqual([{ op: "remove", userId: "u1", arg: "a" }]);
    expect(errors).toHaveBeenCalledWith("[varqo] delete mock api:", new Error("sin red"));
  });
});
