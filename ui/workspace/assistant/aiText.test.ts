import { useAiSettingsStore } from "./aiSettingsStore";
import { AI_TIMED_OUT, AI_UNREACHABLE, callAiText, extractJson } from "./aiText";
import { chooseAi } from "./testing/aiSettings";
import {
  closedPortBase,
  GEMINI_PATH,
  geminiText,
  OPENAI_PATH,
  openAiText,
  startFakeAi,
} from "./testing/fakeAi";

let fake: Awaited<ReturnType<typeof startFakeAi>>;

beforeAll(async () => {
  fake = await startFakeAi();
  // A trailing slash in a setting must not double the path's.
  window.__VARQO_SETTINGS__ = { geminiApiBase: fake.base, openaiApiBase: fake.base + "/" };
});
afterAll(() => fake.close());
beforeEach(() => {
  fake.received.length = 0;
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const use = (provider: "gemini" | "openai", apiKey: string) =>
  chooseAi(provider, { [provider]: apiKey });

describe("extractJson", () => {
  it.each([
    [
      "a fenced block with text around it",
      'Aquí está:\n```json\n{"a": 1}\n```\nListo.',
      '{"a": 1}',
    ],
    ["a fence marked JSON in capitals", '```JSON\n  {"a": {"b": 2}}  \n```', '{"a": {"b": 2}}'],
    ["braces inside text, outermost kept", 'x {"a": "}"} y', '{"a": "}"}'],
    ["no braces: the trimmed text", "  [1, 2]  ", "[1, 2]"],
    ["a closing brace before the opening one", "} nada {", "} nada {"],
  ])("%s", (_, text, json) => {
    expect(extractJson(text)).toBe(json);
  });
});

describe("callAiText", () => {
  it("asks Gemini with the key in its header and answers the first part's text", async () => {
    use("gemini", "AIza-key");
    fake.answer({ status: 200, body: geminiText("hola") });
    await expect(callAiText("¿qué?")).resolves.toBe("hola");
    expect(fake.received).toHaveLength(1);
    const [call] = fake.received;
    expect(call).toMatchObject({ method: "POST", path: GEMINI_PATH });
    expect(call.headers["x-goog-api-key"]).toBe("AIza-key");
    expect(call.headers["content-type"]).toBe("application/json");
    expect(call.headers.authorization).toBeUndefined();
    expect(JSON.parse(call.body)).toEqual({ contents: [{ parts: [{ text: "¿qué?" }] }] });
  });

  it("asks OpenAI's gpt-4o-mini with a bearer key and answers the first message", async () => {
    use("openai", "sk-key");
    fake.answer({ status: 200, body: openAiText("hi") });
    await expect(callAiText("p")).resolves.toBe("hi");
    const [call] = fake.received;
    expect(call).toMatchObject({ method: "POST", path: OPENAI_PATH });
    expect(call.headers.authorization).toBe("Bearer sk-key");
    expect(JSON.parse(call.body)).toEqual({
      model: "gpt-4o-mini",
      messages: [{ role: "user", content: "p" }],
    });
  });

  it.each([
    ["local, whatever keys are kept", "local", { gemini: "k", openai: "k" }],
    ["a service whose key is missing, though the other has one", "gemini", { openai: "sk" }],
  ] as const)("answers empty text without a request for %s", async (_, provider, keys) => {
    chooseAi(provider, keys);
    await expect(callAiText("p")).resolves.toBe("");
    expect(fake.received).toHaveLength(0);
  });

  it("sends each service only its own key, as the settings hold it at the call", async () => {
    chooseAi("gemini");
    const { setProvider, setApiKey } = useAiSettingsStore.getState();
    setApiKey("gemini", "AIza-g");
    fake.answer({ status: 200, body: geminiText("g") });
    await callAiText("p");
    setProvider("openai");
    await expect(callAiText("p")).resolves.toBe("");
    setApiKey("openai", "sk-o");
    fake.answer({ status: 200, body: openAiText("o") });
    await expect(callAiText("p")).resolves.toBe("o");
    setProvider("gemini");
    fake.answer({ status: 200, body: geminiText("g") });
    await expect(callAiText("p")).resolves.toBe("g");
    const sent = fake.received.map((c) => [
      c.path,
      c.headers["x-goog-api-key"],
      c.headers.authorization,
    ]);
    expect(sent).toEqual([
      [GEMINI_PATH, "AIza-g", undefined],
      [OPENAI_PATH, undefined, "Bearer sk-o"],
      [GEMINI_PATH, "AIza-g", undefined],
    ]);
  });

  it.each([
    ["gemini", "{}"],
    ["gemini", '{"candidates": [{"content": {"parts": []}}]}'],
    ["gemini", "null"],
    ["openai", '{"choices": [{"message": {"content": 5}}]}'],
  ] as const)("answers empty text when %s's answer %s lacks the text", async (provider, body) => {
    use(provider, "k");
    fake.answer({ status: 200, body });
    await expect(callAiText("p")).resolves.toBe("");
  });

  it.each([
    ["gemini", "Gemini error 400: "],
    ["openai", "OpenAI error 400: "],
  ] as const)("fails with %s's status and the first 200 characters", async (provider, start) => {
    use(provider, "k");
    const body = JSON.stringify({ error: { message: "API key not valid ".repeat(20) } });
    fake.answer({ status: 400, body });
    await expect(callAiText("p")).rejects.toThrow(new Error(start + body.slice(0, 200)));
  });

  it.each([
    ["gemini", "Gemini devolvió HTML. Revisá tu API key o probá con Local: "],
    ["openai", "OpenAI devolvió HTML. Revisá tu API key o probá con Local: "],
  ] as const)("fails with a note when %s answers a page", async (provider, start) => {
    use(provider, "k");
    const page = "<!doctype html><html>" + "é".repeat(300) + "</html>";
    fake.answer({ status: 200, body: page, type: "text/html" });
    await expect(callAiText("p")).rejects.toThrow(
      new Error(start + Array.from(page).slice(0, 200).join("")),
    );
  });

  it("cuts a service that never answers at the limit and says so, logging the abort", async () => {
    use("openai", "k");
    fake.answer("hang");
    const started = Date.now();
    await expect(callAiText("p", { limitMs: 200 })).rejects.toThrow(new Error(AI_TIMED_OUT));
    expect(Date.now() - started).toBeLessThan(5000);
    expect(console.error).toHaveBeenCalledWith(
      "[varqo] OpenAI call failed:",
      expect.objectContaining({ name: "AbortError" }),
    );
  });

  it.each([
    ["WebKit's network failure", new TypeError("Load failed"), AI_UNREACHABLE],
    ["Chromium's network failure", new TypeError("Failed to fetch"), AI_UNREACHABLE],
    [
      "Firefox's network failure",
      new TypeError("NetworkError when attempting to fetch resource."),
      AI_UNREACHABLE,
    ],
    ["an abort", new DOMException("The operation was aborted.", "AbortError"), AI_TIMED_OUT],
  ])("words %s for the user", async (_, failure, shown) => {
    use("gemini", "k");
    vi.spyOn(globalThis, "fetch").mockRejectedValue(failure);
    await expect(callAiText("p")).rejects.toThrow(new Error(shown));
    expect(console.error).toHaveBeenCalledWith("[varqo] Gemini call failed:", failure);
  });
});

describe("callAiText without a service", () => {
  it("fails at once, saying the service cannot be reached, when nothing listens", async () => {
    vi.resetModules();
    window.__VARQO_SETTINGS__ = { geminiApiBase: await closedPortBase() };
    const store = (await import("./aiSettingsStore")).useAiSettingsStore;
    const { callAiText: call } = await import("./aiText");
    store.setState({ provider: "gemini", keys: { gemini: "k", openai: "" } });
    await expect(call("p")).rejects.toThrow(new Error(AI_UNREACHABLE));
  });
});
