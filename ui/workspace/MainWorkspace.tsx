import { AppLogo } from "../shell/AppLogo";

// The workspace's frame; the canvas and its panels are added inside it.
export function MainWorkspace() {
  return (
    <div className="flex h-screen flex-col bg-zinc-50 dark:bg-zinc-950">
      <header className="flex h-12 items-center gap-2 border-b border-zinc-200 bg-white px-4 dark:border-zinc-800 dark:bg-zinc-900">
        <AppLogo size={22} />
        <span className="text-sm font-semibold text-zinc-900 dark:text-zinc-100">Varqo</span>
      </header>
      <main className="flex-1" />
    </div>
  );
}
