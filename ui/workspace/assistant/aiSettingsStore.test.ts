import {
  AI_KEY_CREDENTIALS,
  AI_PROVIDER_KEY,
  createAiSettingsStore,
  SHARED_AI_KEY_CREDENTIAL,
} from "./aiSettingsStore";

const GEMINI = AI_KEY_CREDENTIALS.gemini;
const OPENAI = AI_KEY_CREDENTIALS.openai;

/**
 * A shell whose credential store holds `stored`; reads answer once the test
 * says, and writes fail when it asks them to.
 */
function shell(
  stored: Record<string, string>,
  failing: { reads?: boolean; writes?: boolean } = {},
) {
  const credentials = new Map(Object.entries(stored));
  const written: [string, string][] = [];
  let answerReads!: () => void;
  const answered = new Promise<void>((done) => (answerReads = done));
  window.__VARQO_IPC__ = {
    async invoke(command, args) {
      const name = args.name as string;
      if (command === "plugin:credentials|read") {
        await answered;
        if (failing.reads) throw "no store";
        return credentials.get(name) ?? null;
      }
      if (command === "plugin:credentials|write") {
        if (failing.writes) throw "locked";
        written.push([name, args.value as string]);
        credentials.set(name, args.value as string);
        return null;
      }
      if (command === "plugin:credentials|delete") return void credentials.delete(name);
      throw "Command " + command + " not found";
    },
  };
  return { credentials, written, answerReads };
}

const settle = () => new Promise((done) => setTimeout(done, 0));

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  delete window.__VARQO_IPC__;
  vi.restoreAllMocks();
});

describe("AiSettingsStore", () => {
  it.each([
    [null, "local"],
    ["", "local"],
    ["openai", "openai"],
    ["something else", "local"],
  ])("reads the stored provider %j as %s", (stored, provider) => {
    shell({});
    if (stored !== null) localStorage.setItem(AI_PROVIDER_KEY, stored);
    expect(createAiSettingsStore().getState().provider).toBe(provider);
  });

  it("stores the chosen provider", () => {
    shell({});
    const store = createAiSettingsStore();
    store.getState().setProvider("gemini");
    expect(store.getState().provider).toBe("gemini");
    expect(localStorage.getItem(AI_PROVIDER_KEY)).toBe("gemini");
  });

  it("starts without keys and takes each service's own stored key when it arrives", async () => {
    const fake = shell({ [GEMINI]: "AIza-stored", [OPENAI]: "sk-stored" });
    const store = createAiSettingsStore();
    expect(store.getState().keys).toEqual({ gemini: "", openai: "" });
    fake.answerReads();
    await settle();
    expect(store.getState().keys).toEqual({ gemini: "AIza-stored", openai: "sk-stored" });
  });

  it("writes a typed key under its service's name only, keeping it over a later read", async () => {
    const fake = shell({ [GEMINI]: "AIza-old", [OPENAI]: "sk-old" });
    const store = createAiSettingsStore();
    store.getState().setApiKey("openai", "s");
    store.getState().setApiKey("openai", "sk");
    fake.answerReads();
    await settle();
    expect(store.getState().keys).toEqual({ gemini: "AIza-old", openai: "sk" });
    expect(fake.written).toEqual([
      [OPENAI, "s"],
      [OPENAI, "sk"],
    ]);
    expect(fake.credentials.get(GEMINI)).toBe("AIza-old");
    expect(JSON.stringify({ ...localStorage })).not.toContain("sk");
  });

  it("keeps using a key whose write failed, and starts keyless when the read fails", async () => {
    const fake = shell({ [GEMINI]: "AIza" }, { reads: true, writes: true });
    const store = createAiSettingsStore();
    fake.answerReads();
    await settle();
    expect(store.getState().keys).toEqual({ gemini: "", openai: "" });
    store.getState().setApiKey("gemini", "AIza-1");
    await settle();
    expect(store.getState().keys.gemini).toBe("AIza-1");
  });
});

describe("AiSettingsStore with the key shared by both services", () => {
  it.each([
    ["gemini", "gemini", "credential store"],
    ["openai", "openai", "credential store"],
    ["local", "gemini", "credential store"],
    [null, "gemini", "local storage"],
    ["openai", "openai", "local storage"],
  ] as const)(
    "gives it, with %j chosen, to %s, moving it from the %s",
    async (provider, owner, where) => {
      const fake = shell(where === "credential store" ? { [SHARED_AI_KEY_CREDENTIAL]: "old" } : {});
      if (where === "local storage") localStorage.setItem(SHARED_AI_KEY_CREDENTIAL, "old");
      if (provider !== null) localStorage.setItem(AI_PROVIDER_KEY, provider);
      const store = createAiSettingsStore();
      fake.answerReads();
      await settle();
      expect(Object.fromEntries(fake.credentials)).toEqual({ [AI_KEY_CREDENTIALS[owner]]: "old" });
      expect(store.getState().keys).toEqual({
        gemini: owner === "gemini" ? "old" : "",
        openai: owner === "openai" ? "old" : "",
      });
      expect(localStorage.getItem(SHARED_AI_KEY_CREDENTIAL)).toBeNull();
    },
  );

  it("drops it when its owner already has a key of its own", async () => {
    localStorage.setItem(AI_PROVIDER_KEY, "gemini");
    const fake = shell({ [SHARED_AI_KEY_CREDENTIAL]: "old", [GEMINI]: "AIza-new" });
    const store = createAiSettingsStore();
    fake.answerReads();
    await settle();
    expect(Object.fromEntries(fake.credentials)).toEqual({ [GEMINI]: "AIza-new" });
    expect(store.getState().keys.gemini).toBe("AIza-new");
  });

  it("keeps it where it is, still in use, when the move's write fails", async () => {
    localStorage.setItem(AI_PROVIDER_KEY, "openai");
    const fake = shell({ [SHARED_AI_KEY_CREDENTIAL]: "old" }, { writes: true });
    const store = createAiSettingsStore();
    fake.answerReads();
    await settle();
    expect(Object.fromEntries(fake.credentials)).toEqual({ [SHARED_AI_KEY_CREDENTIAL]: "old" });
    expect(store.getState().keys).toEqual({ gemini: "", openai: "old" });
  });

  it("leaves it for the next start when the owner's key is typed before the read", async () => {
    localStorage.setItem(AI_PROVIDER_KEY, "gemini");
    const fake = shell({ [SHARED_AI_KEY_CREDENTIAL]: "old" });
    const store = createAiSettingsStore();
    store.getState().setApiKey("gemini", "AIza-typed");
    fake.answerReads();
    await settle();
    expect(store.getState().keys.gemini).toBe("AIza-typed");
    expect(Object.fromEntries(fake.credentials)).toEqual({
      [SHARED_AI_KEY_CREDENTIAL]: "old",
      [GEMINI]: "AIza-typed",
    });

    // The next start finds the owner's own key and only drops the shared one.
    const next = createAiSettingsStore();
    await settle();
    expect(next.getState().keys.gemini).toBe("AIza-typed");
    expect(Object.fromEntries(fake.credentials)).toEqual({ [GEMINI]: "AIza-typed" });
  });
});
