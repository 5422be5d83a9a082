// Which way proposals are made (the local generators or one of the two AI
// services) and the user's key for each service. The choice lives in local
// storage; the keys only in the operating system's credential store, each
// service's under its own name so that no key ever reaches the other service.
import { create } from "zustand";
import { deleteCredential, readCredential, writeCredential } from "../../shell/credentials";

export type AiService = "gemini" | "openai";
export type AiProvider = "local" | AiService;

export const AI_PROVIDER_KEY = "varqo-ai-provider";
export const AI_KEY_CREDENTIALS: Record<AiService, string> = {
  gemini: "varqo-ai-key-gemini",
  openai: "varqo-ai-key-openai",
};
/** Where earlier versions kept one key for whichever service was chosen. */
export const SHARED_AI_KEY_CREDENTIAL = "varqo-ai-key";

const SERVICES: AiService[] = ["gemini", "openai"];

export type AiSettingsState = {
  provider: AiProvider;
  /** Each service's key; empty when the user has given none. */
  keys: Record<AiService, string>;
  setProvider(provider: AiProvider): void;
  setApiKey(service: AiService, apiKey: string): void;
};

/** The key of the chosen service; empty for "local". */
export function chosenKey(state: Pick<AiSettingsState, "provider" | "keys">): string {
  return state.provider === "local" ? "" : state.keys[state.provider];
}

/** Whether proposals go to an outside service: a service is chosen and its key given. */
export function usesService(state: Pick<AiSettingsState, "provider" | "keys">): boolean {
  return chosenKey(state) !== "";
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
  delete(name: string): Promise<void>;
};

/**
 * A store that starts without keys and asks the credential store for each
 * once; a key the user types before its answer arrives is kept.
 */
export function createAiSettingsStore(
  credentials: Credentials = {
    read: readCredential,
    write: writeCredential,
    delete: deleteCredential,
  },
) {
  const typed = new Set<AiService>();
  const provider = readProvider();
  const store = create<AiSettingsState>()((set) => ({
    provider,
    keys: { gemini: "", openai: "" },
    setProvider(provider) {
      try {
        localStorage.setItem(AI_PROVIDER_KEY, provider);
      } catch (error) {
        console.error("[varqo] AI provider:", error);
      }
      set({ provider });
    },
    setApiKey(service, apiKey) {
      typed.add(service);
      set((state) => ({ keys: { ...state.keys, [service]: apiKey } }));
      // A failed write is not shown: the key stays in use until the page loads again.
      credentials.write(AI_KEY_CREDENTIALS[service], apiKey).catch((error) => {
        console.error("[varqo] AI key not stored:", error);
      });
    },
  }));

  // The shared key was used with the service chosen when it was last read.
  // With "local" chosen it goes to Gemini: the key field shows only for a
  // service, and Gemini is listed first.
  const sharedOwner: AiService = provider === "local" ? "gemini" : provider;
  const load = async (service: AiService): Promise<string | null> => {
    const own = await credentials.read(AI_KEY_CREDENTIALS[service]);
    if (service !== sharedOwner) return own;
    const shared = await credentials.read(SHARED_AI_KEY_CREDENTIAL);
    // A typed key is already on its way to the store; the next start moves the shared one.
    if (shared === null || typed.has(service)) return own;
    try {
      // A key under the new name is newer: an earlier move stored it and then failed to delete.
      if (own === null) await credentials.write(AI_KEY_CREDENTIALS[service], shared);
    } catch (error) {
      console.error("[varqo] AI key not moved:", error);
      return shared;
    }
    credentials.delete(SHARED_AI_KEY_CREDENTIAL).catch((error) => {
      console.error("[varqo] old AI key not deleted:", error);
    });
    return own ?? shared;
  };
  for (const service of SERVICES) {
    load(service).then(
      (stored) => {
        if (typed.has(service) || stored === null) return;
        store.setState((state) => ({ keys: { ...state.keys, [service]: stored } }));
      },
      (error) => console.error("[varqo] AI key not read:", error),
    );
  }
  return store;
}

export const useAiSettingsStore = createAiSettingsStore();
