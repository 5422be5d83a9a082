// The settings screen: how the assistant makes its proposals.
import { AppLogo } from "../../shell/AppLogo";
import { useScreenStore } from "../../shell/screenStore";
import { useAiSettingsStore, type AiProvider, type AiService } from "../assistant/aiSettingsStore";
import { Icon } from "../../shell/icons";

const PROVIDERS: { value: AiProvider; label: string }[] = [
  { value: "local", label: "Local" },
  { value: "gemini", label: "Gemini" },
  { value: "openai", label: "OpenAI" },
];

/** The start of each service's key format. */
const KEY_PLACEHOLDER: Record<AiService, string> = {
  gemini: "AIza...",
  openai: "sk-...",
};

export function SettingsScreen() {
  const goBack = useScreenStore((s) => s.goBack);
  const provider = useAiSettingsStore((s) => s.provider);
  const keys = useAiSettingsStore((s) => s.keys);
  const setProvider = useAiSettingsStore((s) => s.setProvider);
  const setApiKey = useAiSettingsStore((s) => s.setApiKey);

  return (
    <div
      className="flex h-[100dvh] flex-col bg-white text-zinc-900 dark:bg-zinc-950 dark:text-zinc-100"
      style={{ fontFamily: "'Geist', system-ui, sans-serif" }}
    >
      <header className="flex h-12 shrink-0 items-center gap-3 border-b border-zinc-200 px-4 dark:border-zinc-800">
        <button
          type="button"
          aria-label="Volver"
          onClick={goBack}
          className="rounded-md p-1.5 text-zinc-500 hover:bg-zinc-100 hover:text-zinc-900 dark:text-zinc-400 dark:hover:bg-zinc-800 dark:hover:text-zinc-100"
        >
          <Icon size={16}>
            <path d="M19 12H5M12 19l-7-7 7-7" />
          </Icon>
        </button>
        <span aria-hidden="true" className="h-5 w-px bg-zinc-200 dark:bg-zinc-800" />
        <AppLogo size={22} />
        <span className="text-sm font-semibold">Varqo</span>
      </header>

      <main className="flex-1 overflow-y-auto">
        <div className="mx-auto flex max-w-lg flex-col gap-6 px-6 py-10">
          <h1 className="text-xl font-semibold">Configuración</h1>
          <section className="flex flex-col gap-4 rounded-xl border border-zinc-200 p-5 dark:border-zinc-800">
            <div className="flex flex-col gap-1">
              <h2 className="text-sm font-semibold">Inteligencia Artificial</h2>
              <p className="text-xs leading-relaxed text-zinc-500 dark:text-zinc-400">
                El modo Local funciona sin conexión ni API key. Si tenés una API key de Gemini o
                OpenAI, podés conectarla para respuestas más precisas.
              </p>
            </div>
            <div className="flex flex-col gap-2">
              <span
                id="ai-provider"
                className="text-xs font-medium text-zinc-600 dark:text-zinc-300"
              >
                Proveedor
              </span>
              <div role="group" aria-labelledby="ai-provider" className="flex gap-2">
                {PROVIDERS.map((p) => (
                  <button
                    key={p.value}
                    type="button"
                    aria-pressed={p.value === provider}
                    onClick={() => setProvider(p.value)}
                    className={
                      "flex-1 rounded-md border px-3 py-1.5 text-xs font-medium " +
                      (p.value === provider
                        ? "border-zinc-900 bg-zinc-900 text-white dark:border-zinc-100 dark:bg-zinc-100 dark:text-zinc-900"
                        : "border-zinc-200 text-zinc-600 hover:bg-zinc-50 dark:border-zinc-700 dark:text-zinc-300 dark:hover:bg-zinc-900")
                    }
                  >
                    {p.label}
                  </button>
                ))}
              </div>
            </div>
            {provider !== "local" && (
              <div className="flex flex-col gap-2">
                <label
                  htmlFor="ai-key"
                  className="text-xs font-medium text-zinc-600 dark:text-zinc-300"
                >
                  API Key
                </label>
                <input
                  id="ai-key"
                  type="password"
                  autoComplete="off"
                  spellCheck={false}
                  value={keys[provider]}
                  placeholder={KEY_PLACEHOLDER[provider]}
                  onChange={(e) => setApiKey(provider, e.target.value)}
                  className="rounded-md border border-zinc-200 bg-white px-3 py-1.5 font-mono text-xs outline-none focus:border-emerald-400 dark:border-zinc-700 dark:bg-zinc-900"
                />
              </div>
            )}
          </section>
        </div>
      </main>
    </div>
  );
}
