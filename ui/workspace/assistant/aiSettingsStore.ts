// Which way proposals are made (the local generators or one of the two AI
// services) and the user's key for that service. The choice lives in local
// storage; the key only in the operating system's credential store.
import { create } from "zustand";
import { readCredential, writeCredential } from "../../shell/credentials";

export type AiProvider = "local" | "gemini" | "openai";

export const AI_PROVIDER_KEY = "varqo-ai-provider";
export const AI_KEY_CREDENTIAL = "varqo-ai-key";

export type AiSettingsState = {
  provider: AiProvider;
  /** Empty when the user has given none. */
  apiKey: string;
  setProvider(provider: AiProvider): void;
  setApiKey(apiKey: string): void;
};

/** Whether proposals go to an outside service: a service is chosen and a key given. */
export function usesService(state: Pick<AiSettingsState, "provider" | "apiKey">): boolean {
  return state.provider !== "local" && state.apiKey !== "";
}

function readProvider(): AiProvider {
  try {
    const stored = localStorage.getItem(AI_PROVIDER_KEY);
    return stored === "gemini" || stored === "openai" ? stored : "local";
  } catch {
    return "local";
  }
}

type Credentials = {
  read(name: string): Promise<string | null>;
  write(name: string, value: string): Promise<void>;
};

/**
 * A store that starts without a key and asks the credential store for it
 * once; a key the user types before the answer arrives is kept.
 */
export function createAiSettingsStore(
  credentials: Credentials = { read: readCredential, write: writeCredential },
) {
  let typed = false;
  const store = create<AiSettingsState>()((set) => ({
    provider: readProvider(),
    apiKey: "",
    setProvider(provider) {
      try {
        localStorage.setItem(AI_PROVIDER_KEY, provider);
      } catch (error) {
        console.error("[varqo] AI provider:", error);
      }
      set({ provider });
    },
    setApiKey(apiKey) {
      typed = true;
      set({ apiKey });
      // A failed write is not shown: the key stays in use until the page loads again.
      credentials.write(AI_KEY_CREDENTIAL, apiKey).catch((error) => {
        console.error("[varqo] AI key not stored:", error);
      });
    },
  }));
  credentials.read(AI_KEY_CREDENTIAL).then(
    (stored) => {
      if (!typed && typeof stored === "string") store.setState({ apiKey: stored });
    },
    (error) => console.error("[varqo] AI key not read:", error),
  );
  return store;
}

export const useAiSettingsStore = createAiSettingsStore();
