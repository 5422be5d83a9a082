import { invokeWithTimeout } from "./ipc";

type Invoke = (name: string, args: Record<string, unknown>) => Promise<unknown>;

function bridge(invoke: Invoke) {
  const spy = vi.fn(invoke);
  window.__VARQO_IPC__ = { invoke: spy };
  return spy;
}

/** Tracks how a promise settles without awaiting it. */
function track(promise: Promise<unknown>) {
  const state: { settled: boolean; value?: unknown; error?: unknown } = { settled: false };
  promise.then(
    (value) => Object.assign(state, { settled: true, value }),
    (error) => Object.assign(state, { settled: true, error }),
  );
  return state;
}

describe("invokeWithTimeout", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    delete window.__VARQO_IPC__;
  });

  it("rejects with an error naming the command once the limit passes first", async () => {
    const spy = bridge(() => new Promise(() => {}));
    const call = track(invokeWithTimeout("stop_mock_server", { id: "mock_1" }, 500));

    await vi.advanceTimersByTimeAsync(499);
    expect(call.settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);

    expect(call.error).toBeInstanceOf(Error);
    expect((call.error as Error).message).toBe("invoke timeout: stop_mock_server");
    expect(spy).toHaveBeenCalledWith("stop_mock_server", { id: "mock_1" });
  });

  it("uses 4,000 ms and an empty argument object by default", async () => {
    const spy = bridge(() => new Promise(() => {}));
    const call = track(invokeWithTimeout("stop_all_mock_servers"));

    await vi.advanceTimersByTimeAsync(3999);
    expect(call.settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect((call.error as Error).message).toBe("invoke timeout: stop_all_mock_servers");
    expect(spy).toHaveBeenCalledWith("stop_all_mock_servers", {});
  });

  it("resolves with the answer when it comes first; the later timer changes nothing", async () => {
    const answer = { url: "http://127.0.0.1:30001", id: "mock_1" };
    bridge(() => new Promise((resolve) => setTimeout(() => resolve(answer), 100)));
    const call = track(invokeWithTimeout("start_mock_server", {}, 1000));

    await vi.advanceTimersByTimeAsync(100);
    expect(call.value).toBe(answer);
    await vi.advanceTimersByTimeAsync(2000);
    expect(call.error).toBeUndefined();
  });

  it.each([
    ["a command's failure record", { kind: "not_found", message: "Servidor no encontrado" }],
    ["a bridge refusal text", "Command make_requests not found"],
  ])("passes %s on unchanged", async (_, rejection) => {
    bridge(() => Promise.reject(rejection));
    const call = track(invokeWithTimeout("make_request", {}, 1000));
    await vi.advanceTimersByTimeAsync(0);
    expect(call.error).toBe(rejection);
  });

  it("ignores an answer that arrives after the limit", async () => {
    bridge(() => new Promise((resolve) => setTimeout(() => resolve(null), 200)));
    const call = track(invokeWithTimeout("stop_mock_server", {}, 100));
    await vi.advanceTimersByTimeAsync(300);
    expect((call.error as Error).message).toBe("invoke timeout: stop_mock_server");
    expect(call.value).toBeUndefined();
  });
});
