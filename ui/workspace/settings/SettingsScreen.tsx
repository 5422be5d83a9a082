import { AppLogo } from "../../shell/AppLogo";
import { useScreenStore } from "../../shell/screenStore";

// The settings screen's frame; its sections are added inside it.
export function SettingsScreen() {
  const goBack = useScreenStore((s) => s.goBack);
  return (
    <div className="flex h-screen flex-col bg-white">
      <header className="flex h-12 items-center gap-2 border-b border-zinc-200 px-4">
        <AppLogo size={22} />
        <button
          type="button"
          onClick={goBack}
          className="ml-auto text-sm font-medium text-zinc-500 hover:text-zinc-900"
        >
          ← Volver
        </button>
      </header>
      <main className="flex-1" />
    </div>
  );
}
