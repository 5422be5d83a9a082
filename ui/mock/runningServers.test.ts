import {
  RUNNING_SERVERS_KEY,
  addRunningServer,
  clearRunningServers,
  readRunningServers,
  removeRunningServer,
} from "./runningServers";

const a = { id: "mock_1", apiId: "a1", name: "Usuarios", port: 30001 };
const b = { id: "mock_2", apiId: "a2", name: "Pedidos", port: 30002 };

describe("running-server registry", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ["absent", null],
    ["not JSON", "[{"],
    ["JSON but not a list", '{"id":"mock_1"}'],
  ])("reads as empty when the stored value is %s", (_, stored) => {
    if (stored !== null) localStorage.setItem(RUNNING_SERVERS_KEY, stored);
    expect(readRunningServers()).toEqual([]);
  });

  it("adds each server once, removes by server id and clears the key", () => {
    addRunningServer(a);
    addRunningServer(b);
    addRunningServer({ ...a, name: "otra" });
    expect(readRunningServers()).toEqual([a, b]);

    removeRunningServer("mock_1");
    expect(JSON.parse(localStorage.getItem(RUNNING_SERVERS_KEY)!)).toEqual([b]);
    removeRunningServer("mock_9");
    expect(readRunningServers()).toEqual([b]);

    clearRunningServers();
    expect(localStorage.getItem(RUNNING_SERVERS_KEY)).toBeNull();
  });
});
