// Starts, stops and the restore against a stand-in for the shell's bridge.
// Each test loads the modules afresh: the restore happens once per page load.
import type { MockApi } from "./mockApis";
import { fakeBridge, flushPendingWrites, mockApi, type BridgeAnswer as Answer } from "./testing";

type Modules = {
  servers: typeof import("./servers");
  store: typeof import("./mockApiStore");
  registry: typeof import("./runningServers");
  apis: typeof import("./mockApis");
};
let m: Modules;

/** start_mock_server answering each call with the next port, as the native side would. */
function startsOnPorts(...ports: number[]): Answer {
  let n = 0;
  return async () => {
    const port = ports[n];
    n++;
    return { url: "http://127.0.0.1:" + port, id: "mock_" + port };
  };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

const api = (id: string, extra: Partial<MockApi> = {}) =>
  mockApi(id, { port: 0, path: "p" + id, ...extra });

function stored(list: MockApi[]) {
  localStorage.setItem("varqo-mock-apis", JSON.stringify(list));
}
const storedList = (): MockApi[] => {
  flushPendingWrites();
  return JSON.parse(localStorage.getItem("varqo-mock-apis")!);
};
const listed = () => m.store.useMockApiStore.getState().list;

/** The manager as it opens: the stored list in memory. */
function openScreen() {
  m.store.loadMockApiList();
  m.store.setMockScreenOpen(true);
}

let alert: ReturnType<typeof vi.spyOn>;
beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  sessionStorage.clear();
  m = {
    servers: await import("./servers"),
    store: await import("./mockApiStore"),
    registry: await import("./runningServers"),
    apis: await import("./mockApis"),
  };
  alert = vi.spyOn(window, "alert").mockImplementation(() => {});
});
afterEach(() => {
  // Nothing this test changed is written into the next one's store.
  flushPendingWrites();
  delete window.__VARQO_IPC__;
  alert.mockRestore();
  vi.useRealTimers();
});

describe("startMockApi", () => {
  it("sends the API's config and applies the answer by id to the list of that moment", async () => {
    stored([api("a"), api("b")]);
    openScreen();
    const calls = fakeBridge({ start_mock_server: startsOnPorts(31001) });
    const started = m.servers.startMockApi(listed()[1]);
    // The list changes while the start is in flight.
    m.store.updateMockApis((list) => [api("new"), ...list.map((a) => ({ ...a, pinned: true }))]);
    await started;

    expect(calls[0].name).toBe("start_mock_server");
    expect((calls[0].args.config as { path: string }).path).toBe("pb");
    expect(listed().map((a) => [a.id, a.running, a.serverId, a.port, a.pinned])).toEqual([
      ["new", false, null, 0, false],
      ["a", false, null, 0, true],
      ["b", true, "mock_31001", 31001, true],
    ]);
    expect(storedList()[2]).toMatchObject({ running: true, serverId: "mock_31001" });
    expect(m.registry.readRunningServers()).toEqual([
      { id: "mock_31001", apiId: "b", name: "API b", port: 31001 },
    ]);
  });

  it("ignores a second start of the same API while the first is in flight", async () => {
    stored([api("a", { port: 31002 })]);
    openScreen();
    let answer!: (v: unknown) => void;
    const calls = fakeBridge({ start_mock_server: () => new Promise((r) => (answer = r)) });
    const first = m.servers.startMockApi(listed()[0]);
    expect(m.store.isStarting("a")).toBe(true);
    await m.servers.startMockApi(listed()[0]);
    answer({ url: "http://127.0.0.1:31002", id: "mock_1" });
    await first;
    expect(calls.filter((c) => c.name === "start_mock_server")).toHaveLength(1);
    expect(m.store.isStarting("a")).toBe(false);
    expect(alert).not.toHaveBeenCalled();
  });

  it.each<[string, Answer, string]>([
    [
      "a command error shows its message",
      () => Promise.reject({ kind: "server", message: "No se pudo iniciar el servidor: en uso" }),
      "Error al iniciar: No se pudo iniciar el servidor: en uso",
    ],
    [
      "a refusal of the bridge shows its text",
      () => Promise.reject("invalid args `config` for command `start_mock_server`: x"),
      "Error al iniciar: invalid args `config` for command `start_mock_server`: x",
    ],
  ])("%s; the API and the registry stay as they were", async (_, failing, message) => {
    stored([api("a")]);
    openScreen();
    fakeBridge({ start_mock_server: failing });
    await m.servers.startMockApi(listed()[0]);
    expect(alert).toHaveBeenCalledWith(message);
    expect(listed()[0]).toEqual(api("a"));
    expect(m.registry.readRunningServers()).toEqual([]);
  });

  it("reports the page's time limit as an error of its own", async () => {
    vi.useFakeTimers();
    stored([api("a")]);
    openScreen();
    fakeBridge({ start_mock_server: () => new Promise(() => {}) });
    const started = m.servers.startMockApi(listed()[0]);
    await vi.advanceTimersByTimeAsync(4000);
    await started;
    expect(alert).toHaveBeenCalledWith("Error al iniciar: invoke timeout: start_mock_server");
  });

  it("stops a server whose API was deleted before the answer came", async () => {
    stored([api("a")]);
    openScreen();
    let answer!: (v: unknown) => void;
    const calls = fakeBridge({ start_mock_server: () => new Promise((r) => (answer = r)) });
    const started = m.servers.startMockApi(listed()[0]);
    m.store.updateMockApis(() => []);
    answer({ url: "http://127.0.0.1:31003", id: "mock_3" });
    await started;
    await settle();
    expect(calls.map((c) => c.name)).toEqual(["start_mock_server", "stop_mock_server"]);
    expect(m.registry.readRunningServers()).toEqual([]);
    expect(listed()).toEqual([]);
  });

  it("lands on the stored list when the answer comes after the manager closed", async () => {
    stored([api("a")]);
    openScreen();
    let answer!: (v: unknown) => void;
    fakeBridge({ start_mock_server: () => new Promise((r) => (answer = r)) });
    const started = m.servers.startMockApi(listed()[0]);
    m.store.setMockScreenOpen(false);
    // Meanwhile the GitHub import adds an API in front.
    expect(m.store.addMockApisFirst([api("gh")])).toBe(true);
    answer({ url: "http://127.0.0.1:31004", id: "mock_4" });
    await started;
    expect(storedList().map((a) => [a.id, a.running])).toEqual([
      ["gh", false],
      ["a", true],
    ]);
  });
});

describe("stopMockApi", () => {
  const running = () => api("a", { running: true, serverId: "mock_1", port: 31001 });

  it.each<[string, Answer]>([
    ["an answer", async () => null],
    [
      "a failed command",
      () => Promise.reject({ kind: "not_found", message: "Servidor no encontrado" }),
    ],
  ])("after %s forgets the server and marks the API stopped", async (_, answer) => {
    stored([running()]);
    m.registry.addRunningServer({ id: "mock_1", apiId: "a", name: "API a", port: 31001 });
    openScreen();
    const calls = fakeBridge({ stop_mock_server: answer });
    await m.servers.stopMockApi(listed()[0]);
    expect(calls).toEqual([{ name: "stop_mock_server", args: { id: "mock_1" } }]);
    expect(listed()[0]).toMatchObject({ running: false, serverId: null });
    expect(m.registry.readRunningServers()).toEqual([]);
    expect(alert).not.toHaveBeenCalled();
  });

  it("does nothing without a server id", async () => {
    stored([api("a", { running: true })]);
    openScreen();
    const calls = fakeBridge();
    await m.servers.stopMockApi(listed()[0]);
    expect(calls).toEqual([]);
  });
});

describe("the restore", () => {
  const entries = [
    { id: "mock_old1", apiId: "a", name: "API a", port: 31001 },
    { id: "mock_old2", apiId: "gone", name: "Borrada", port: 31009 },
    { id: "mock_old3", apiId: "c", name: "API c", port: 31003 },
    { id: "mock_old4", apiId: "b", name: "API b", port: 31002 },
  ];
  const recorded = () => [
    api("a", { running: true, serverId: "mock_old1", port: 31001 }),
    api("b", { running: true, serverId: "mock_old4", port: 31002 }),
    api("c", { running: true, serverId: "mock_old3", port: 31003 }),
    api("d"),
  ];

  it("starts every recorded API again at the first opening; all end running", async () => {
    stored(recorded());
    localStorage.setItem("varqo-running-servers", JSON.stringify(entries));
    openScreen();
    const calls = fakeBridge({ start_mock_server: startsOnPorts(31001, 31002, 31003) });
    const back = m.servers.restoreRecordedServers(listed());
    expect(back.map((a) => a.id)).toEqual(["a", "b", "c"]);
    await settle();
    await settle();
    expect(calls.map((c) => (c.args.config as { port: number }).port)).toEqual([
      31001, 31002, 31003,
    ]);
    expect(listed().map((a) => [a.id, a.running, a.serverId])).toEqual([
      ["a", true, "mock_31001"],
      ["b", true, "mock_31002"],
      ["c", true, "mock_31003"],
      ["d", false, null],
    ]);
    expect(
      m.registry
        .readRunningServers()
        .map((e) => e.apiId)
        .sort(),
    ).toEqual(["a", "b", "c"]);

    // A second opening in the same page load restores nothing.
    expect(m.servers.restoreRecordedServers(listed())).toEqual([]);
  });

  it("after a reload in the same run leaves the still-running servers and their entries alone", async () => {
    sessionStorage.setItem("varqo-mock-restored", "1");
    stored(recorded());
    localStorage.setItem("varqo-running-servers", JSON.stringify(entries));
    openScreen();
    const calls = fakeBridge();
    expect(m.servers.restoreRecordedServers(listed())).toEqual([]);
    await settle();
    expect(calls).toEqual([]);
    expect(m.registry.readRunningServers()).toEqual(entries);
    expect(listed()).toEqual(recorded());
  });

  it("marks an API stopped when its recorded server cannot start again", async () => {
    stored(recorded());
    localStorage.setItem("varqo-running-servers", JSON.stringify(entries.slice(0, 1)));
    openScreen();
    fakeBridge({
      start_mock_server: () =>
        Promise.reject({ kind: "server", message: "No se pudo iniciar el servidor: en uso" }),
    });
    m.servers.restoreRecordedServers(listed());
    await settle();
    await settle();
    expect(alert).toHaveBeenCalledWith("Error al iniciar: No se pudo iniciar el servidor: en uso");
    expect(listed()[0]).toMatchObject({ id: "a", running: false, serverId: null });
    expect(m.registry.readRunningServers()).toEqual([]);
  });

  it("tells what went wrong with several restored servers in one message, once all have answered", async () => {
    stored(recorded());
    localStorage.setItem("varqo-running-servers", JSON.stringify(entries));
    openScreen();
    const answers: Record<number, Answer> = {
      31001: () =>
        Promise.reject({ kind: "server", message: "No se pudo iniciar el servidor: en uso" }),
      31002: startsOnPorts(31002),
      31003: () => Promise.reject("invoke timeout: start_mock_server"),
    };
    let lateAnswer!: () => void;
    fakeBridge({
      start_mock_server: (args) => {
        const port = (args.config as { port: number }).port;
        // The last answer comes after the others.
        if (port === 31002) return new Promise((r) => (lateAnswer = () => r(answers[port](args))));
        return answers[port](args);
      },
    });
    m.servers.restoreRecordedServers(listed());
    await settle();
    expect(alert).not.toHaveBeenCalled();
    lateAnswer();
    await settle();
    await settle();
    expect(alert.mock.calls).toEqual([
      [
        "No se pudieron restaurar todos los servidores:\n" +
          "• API a — Error al iniciar: No se pudo iniciar el servidor: en uso\n" +
          "• API c — Error al iniciar: invoke timeout: start_mock_server",
      ],
    ]);
    expect(listed().map((a) => [a.id, a.running])).toEqual([
      ["a", false],
      ["b", true],
      ["c", false],
      ["d", false],
    ]);
  });

  it("with an empty registry starts nothing", () => {
    stored(recorded());
    openScreen();
    const calls = fakeBridge();
    expect(m.servers.restoreRecordedServers(listed())).toEqual([]);
    expect(calls).toEqual([]);
  });
});
