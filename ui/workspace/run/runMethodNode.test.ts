import { act, renderHook } from "@testing-library/react";
import { useEnvironmentStore } from "../environments/environmentStore";
import type {
  FlowEdge,
  FlowNode,
  MethodNodeData,
  NodeDataPatch,
  RequestInput,
  ResponseOutput,
} from "../records";
import { edge, requestNode, response, urlNode } from "../testing/factories";
import { useExecutionStore } from "./executionStore";
import { runMethodNode, type RunContext } from "./runMethodNode";
import { useRunEngine } from "./useRunEngine";

const ok = (body: string, status = 200) =>
  response({
    status,
    headers: [{ key: "content-type", value: "application/json" }],
    body,
    durationMs: 3,
  });

/** A fake bridge that records each input and answers from a script of outcomes. */
function fakeBridge(outcomes: Array<ResponseOutput | { reject: unknown } | "hang">) {
  const inputs: RequestInput[] = [];
  let call = 0;
  window.__VARQO_IPC__ = {
    invoke(name, args) {
      expect(name).toBe("make_request");
      inputs.push((args as { input: RequestInput }).input);
      const outcome = outcomes[Math.min(call++, outcomes.length - 1)];
      if (outcome === "hang") return new Promise(() => {});
      if ("reject" in outcome) return Promise.reject(outcome.reject);
      return Promise.resolve(outcome);
    },
  };
  return inputs;
}

function canvas(nodes: FlowNode[], edges: FlowEdge[]) {
  const writes: Array<[string, NodeDataPatch]> = [];
  const loadingSeen: boolean[] = [];
  const ctx: RunContext = {
    nodes,
    edges,
    setNodeData: (id, fields) => {
      loadingSeen.push(useExecutionStore.getState().loading[id]);
      writes.push([id, fields]);
    },
  };
  return { ctx, writes, loadingSeen };
}

const exec = () => useExecutionStore.getState();

beforeEach(() => {
  useExecutionStore.setState({ loading: {}, responses: {}, responseHistory: {}, executeFn: null });
  useEnvironmentStore.setState({
    profiles: [{ name: "dev", vars: [] }],
    activeProfile: "dev",
  });
});
afterEach(() => {
  delete window.__VARQO_IPC__;
  vi.useRealTimers();
});

describe("runMethodNode", () => {
  it("sends a default request node to its URL node's address with a scheme added", async () => {
    const inputs = fakeBridge([ok("{}")]);
    const { ctx, writes, loadingSeen } = canvas(
      [urlNode("u", { url: "host/users" }), requestNode("m")],
      [edge("u", "m")],
    );
    await runMethodNode("m", ctx);
    expect(inputs).toEqual([
      {
        url: "http://host/users",
        method: "GET",
        headers: [],
        body: "",
        bodyType: "json",
        authType: "None",
        authValue: "",
      },
    ]);
    expect(writes).toEqual([["m", { response: ok("{}"), responses: [ok("{}")] }]]);
    expect(loadingSeen).toEqual([true]);
    expect(exec().loading).toEqual({});
    expect(exec().responses.m).toEqual(ok("{}"));
    expect(exec().responseHistory.m).toEqual([ok("{}")]);
  });

  it.each([
    ["https://h/p", [], "https://h/p"],
    ["", [], ""],
    [
      "h/p",
      [
        { key: "q", value: "a b" },
        { key: "", value: "dropped" },
      ],
      "http://h/p?q=a%20b",
    ],
    ["h/p?x=1", [{ key: "q", value: "a b" }], "http://h/p?x=1&q=a%20b"],
    ["h", [{ key: "k&=", value: "é!*'()~" }], "http://h?k%26%3D=%C3%A9!*'()~"],
    ["{{base}}/v", [{ key: "{{k}}", value: "{{v}}" }], "http://api.test/v?id=1%2F2"],
  ])("URL %j with params %j goes to %s", async (url, params, expected) => {
    useEnvironmentStore.getState().upsertVar("dev", "base", "api.test");
    useEnvironmentStore.getState().upsertVar("dev", "k", "id");
    useEnvironmentStore.getState().upsertVar("dev", "v", "1/2");
    const inputs = fakeBridge([ok("")]);
    const { ctx } = canvas([urlNode("u", { url, params }), requestNode("m")], [edge("u", "m")]);
    await runMethodNode("m", ctx);
    expect(inputs[0].url).toBe(expected);
  });

  it.each([
    ["URL edge first", ["u", "a"]],
    ["request edge first", ["a", "u"]],
  ])("chains through the previous request node (%s)", async (_, order) => {
    useEnvironmentStore.getState().upsertVar("dev", "token", "abc");
    exec().setResponse("a", ok('{"id":42}', 201));
    const inputs = fakeBridge([ok("")]);
    const { ctx } = canvas(
      [
        urlNode("u", { url: "h/items/{{$prev.body.id}}" }),
        requestNode("a"),
        requestNode("m", {
          method: "POST",
          headers: [
            { key: "X-Status", value: "{{$prev.status}}" },
            { key: "", value: "kept" },
          ],
          body: '{"t":"{{token}}"}',
          auth: "Bearer",
          authValue: "{{token}}",
        }),
      ],
      order.map((s) => edge(s, "m")),
    );
    await runMethodNode("m", ctx);
    expect(inputs[0]).toMatchObject({
      url: "http://h/items/42",
      method: "POST",
      headers: [
        { key: "X-Status", value: "201" },
        { key: "", value: "kept" },
      ],
      body: '{"t":"abc"}',
      authType: "Bearer",
      authValue: "abc",
    });
  });

  it("finds the previous node above a URL node and leaves templates of a node that never ran", async () => {
    const inputs = fakeBridge([ok("")]);
    const nodes = [urlNode("u", { url: "h" }), requestNode("a"), requestNode("m")];
    const { ctx } = canvas(nodes, [edge("a", "u"), edge("u", "m"), edge("u", "u")]);
    const m = nodes[2] as FlowNode & { data: MethodNodeData };
    m.data.body = "{{$prev.status}}";
    await runMethodNode("m", ctx);
    expect(inputs[0].body).toBe("{{$prev.status}}");
    exec().setResponse("a", ok("", 204));
    await runMethodNode("m", ctx);
    expect(inputs[1].body).toBe("204");
  });

  it("serialises a form body with the urlencoded form rules", async () => {
    useEnvironmentStore.getState().upsertVar("dev", "token", "1&2");
    const inputs = fakeBridge([ok("")]);
    const pairs = [
      { key: "a", value: "x y" },
      { key: "", value: "z" },
      { key: "b", value: "{{token}}" },
      { key: "c", value: "é~*" },
    ];
    const { ctx } = canvas(
      [requestNode("m", { method: "POST", bodyType: "form", body: JSON.stringify(pairs) })],
      [],
    );
    await runMethodNode("m", ctx);
    expect(inputs[0]).toMatchObject({ body: "a=x+y&b=1%262&c=%C3%A9%7E*", bodyType: "form" });
  });

  it("sends a form body that is not a pair list as expanded text", async () => {
    useEnvironmentStore.getState().upsertVar("dev", "token", "t");
    const inputs = fakeBridge([ok("")]);
    const { ctx } = canvas([requestNode("m", { bodyType: "form", body: "a={{token}}" })], []);
    await runMethodNode("m", ctx);
    expect(inputs[0].body).toBe("a=t");
  });

  it("repeats one call after another, keeps all answers and adds only the last to the history", async () => {
    const answers = [ok("1"), ok("2"), ok("3")];
    const inputs = fakeBridge(answers);
    const { ctx, writes } = canvas([requestNode("m", { repeatCount: 3 })], []);
    await runMethodNode("m", ctx);
    expect(inputs).toHaveLength(3);
    expect(writes).toEqual([["m", { response: answers[2], responses: answers }]]);
    expect(exec().responseHistory.m).toEqual([answers[2]]);
  });

  it("waits for each answer before the next call", async () => {
    let release: (r: ResponseOutput) => void = () => {};
    let calls = 0;
    window.__VARQO_IPC__ = {
      invoke: () => {
        calls++;
        return new Promise((resolve) => (release = resolve));
      },
    };
    const { ctx } = canvas([requestNode("m", { repeatCount: 2 })], []);
    const run = runMethodNode("m", ctx);
    await Promise.resolve();
    expect(calls).toBe(1);
    release(ok("1"));
    await vi.waitFor(() => expect(calls).toBe(2));
    release(ok("2"));
    await run;
    expect(exec().responses.m.body).toBe("2");
  });

  it.each([0, -2])("a repeat count of %s runs once", async (repeatCount) => {
    const inputs = fakeBridge([ok("")]);
    await runMethodNode("m", canvas([requestNode("m", { repeatCount })], []).ctx);
    expect(inputs).toHaveLength(1);
  });

  it("a failure in the second repeat drops the first answer and stores the command's message", async () => {
    const message = "Request failed (GET http://h): error sending request";
    const inputs = fakeBridge([ok("1"), { reject: { kind: "network", message } }, ok("3")]);
    const { ctx, writes } = canvas([requestNode("m", { repeatCount: 3 })], []);
    await runMethodNode("m", ctx);
    const failure = { status: 0, statusText: "Error", headers: [], body: message, durationMs: 0 };
    expect(inputs).toHaveLength(2);
    expect(writes).toEqual([["m", { response: failure, responses: undefined }]]);
    expect(exec().responses.m).toEqual(failure);
    expect(exec().responseHistory.m).toEqual([failure]);
    expect(exec().loading).toEqual({});
  });

  it("a bridge refusal text becomes the failure body as it stands", async () => {
    fakeBridge([{ reject: "invalid args `input` for command make_request: missing field `url`" }]);
    await runMethodNode("m", canvas([requestNode("m")], []).ctx);
    expect(exec().responses.m.body).toBe(
      "invalid args `input` for command make_request: missing field `url`",
    );
  });

  it("the timer's expiry becomes the failure body", async () => {
    vi.useFakeTimers();
    fakeBridge(["hang"]);
    const run = runMethodNode("m", canvas([requestNode("m")], []).ctx);
    expect(exec().loading.m).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(34_999));
    expect(exec().loading.m).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(1));
    await run;
    expect(exec().responses.m.body).toBe("Error: invoke timeout: make_request");
    expect(exec().loading).toEqual({});
  });

  it("reads one snapshot of the stored results for the whole run", async () => {
    exec().setResponse("a", ok("before"));
    const inputs = fakeBridge([ok("")]);
    const nodes = [requestNode("a"), requestNode("m", { body: "{{a}}", repeatCount: 2 })];
    window.__VARQO_IPC__ = {
      invoke: (_name, args) => {
        inputs.push((args as { input: RequestInput }).input);
        exec().setResponse("a", ok("after"));
        return Promise.resolve(ok(""));
      },
    };
    await runMethodNode("m", canvas(nodes, []).ctx);
    expect(inputs.map((i) => i.body)).toEqual(["before", "before"]);
  });

  it("does nothing for an unknown or locked node", async () => {
    const inputs = fakeBridge([ok("")]);
    const { ctx, writes } = canvas([requestNode("m", { locked: true })], []);
    await runMethodNode("m", ctx);
    await runMethodNode("gone", ctx);
    expect(inputs).toHaveLength(0);
    expect(writes).toHaveLength(0);
    expect(exec().loading).toEqual({});
  });

  it.each([
    ["an answer", ok("late")],
    ["a failure", { reject: new Error("down") }],
  ] as const)("stores nothing when %s arrives for a node deleted meanwhile", async (_, outcome) => {
    fakeBridge([outcome]);
    const { ctx, writes } = canvas([requestNode("m")], []);
    await runMethodNode("m", { ...ctx, isOnCanvas: () => false });
    expect(writes).toEqual([]);
    expect([exec().loading, exec().responses, exec().responseHistory]).toEqual([{}, {}, {}]);
  });

  it("keeps only the last 20 results in a node's history", () => {
    for (let i = 1; i <= 21; i++) exec().pushToHistory("m", ok(String(i)));
    const history = exec().responseHistory.m;
    expect(history).toHaveLength(20);
    expect([history[0].body, history[19].body]).toEqual(["2", "21"]);
  });
});

describe("useRunEngine", () => {
  it("installs a run over the given canvas and removes it on unmount", async () => {
    const inputs = fakeBridge([ok("")]);
    const { ctx } = canvas([urlNode("u", { url: "h/x" }), requestNode("m")], [edge("u", "m")]);
    const { unmount } = renderHook(() => useRunEngine(ctx.nodes, ctx.edges, ctx.setNodeData));
    await exec().executeFn!("m");
    expect(inputs[0].url).toBe("http://h/x");
    unmount();
    expect(exec().executeFn).toBeNull();
  });
});
