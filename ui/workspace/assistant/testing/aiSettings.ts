import { useAiSettingsStore, type AiProvider, type AiService } from "../aiSettingsStore";

/** Sets the shared settings store to `provider` with only the given keys. */
export function chooseAi(provider: AiProvider, keys: Partial<Record<AiService, string>> = {}) {
  useAiSettingsStore.setState({ provider, keys: { gemini: "", openai: "", ...keys } });
}
