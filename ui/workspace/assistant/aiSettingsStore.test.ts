import { AI_KEY_CREDENTIAL, AI_PROVIDER_KEY, createAiSettingsStore } from "./aiSettingsStore";

/** A credential store whose read answers when the test says. */
function credentials(stored: string | null) {
  let answer!: () => void;
  const written: [string, string][] = [];
  const read = vi.fn(() => new Promise<string | null>((done) => (answer = () => done(stored))));
  const write = vi.fn(async (name: string, value: string) => {
    written.push([name, value]);
  });
  return { store: { read, write }, written, answerRead: () => answer() };
}

const settle = () => new Promise((done) => setTimeout(done, 0));

beforeEach(() => localStorage.clear());

describe("AiSettingsStore", () => {
  it.each([
    [null, "local"],
    ["", "local"],
    ["openai", "openai"],
    ["something else", "local"],
  ])("reads the stored provider %j as %s", (stored, provider) => {
    if (stored !== null) localStorage.setItem(AI_PROVIDER_KEY, stored);
    expect(createAiSettingsStore(credentials(null).store).getState().provider).toBe(provider);
  });

  it("stores the chosen provider", () => {
    const store = createAiSettingsStore(credentials(null).store);
    store.getState().setProvider("gemini");
    expect(store.getState().provider).toBe("gemini");
    expect(localStorage.getItem(AI_PROVIDER_KEY)).toBe("gemini");
  });

  it("starts without a key and takes the stored one when it arrives", async () => {
    const fake = credentials("AIza-stored");
    const store = createAiSettingsStore(fake.store);
    expect(store.getState().apiKey).toBe("");
    expect(fake.store.read).toHaveBeenCalledWith(AI_KEY_CREDENTIAL);
    fake.answerRead();
    await settle();
    expect(store.getState().apiKey).toBe("AIza-stored");
  });

  it("keeps the key in the credential store only, and a key typed before the read arrives", async () => {
    const fake = credentials("old");
    const store = createAiSettingsStore(fake.store);
    store.getState().setApiKey("s");
    store.getState().setApiKey("sk");
    fake.answerRead();
    await settle();
    expect(store.getState().apiKey).toBe("sk");
    expect(fake.written).toEqual([
      [AI_KEY_CREDENTIAL, "s"],
      [AI_KEY_CREDENTIAL, "sk"],
    ]);
    expect(JSON.stringify({ ...localStorage })).not.toContain("sk");
  });

  it("keeps using a key whose write failed, and starts keyless when the read fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const store = createAiSettingsStore({
      read: () => Promise.reject("no store"),
      write: () => Promise.reject("locked"),
    });
    await settle();
    expect(store.getState().apiKey).toBe("");
    store.getState().setApiKey("sk-1");
    await settle();
    expect(store.getState().apiKey).toBe("sk-1");
    vi.restoreAllMocks();
  });
});
