// What the screen shows before any repository is connected: add one by
// address, or connect the GitHub account.
import { GithubMark, PlusIcon } from "../../../shell/icons";
import { darkButton } from "../look";

export function EmptyView({ onAdd, onConnect }: { onAdd(): void; onConnect(): void }) {
  return (
    <div className="flex flex-1 items-center justify-center p-6">
      <div className="flex w-full max-w-sm flex-col items-center text-center">
        <span className="flex h-14 w-14 items-center justify-center rounded-xl bg-zinc-100 text-zinc-700 dark:bg-zinc-800 dark:text-zinc-200">
          <GithubMark size={26} />
        </span>
        <h2 className="mt-4 text-base font-semibold">Aún no tienes repositorios conectados</h2>
        <p className="mt-2 text-xs leading-relaxed text-zinc-500 dark:text-zinc-400">
          Agrega al menos un repositorio de GitHub para importar sus endpoints y empezar a construir
          tus peticiones.
        </p>
        <button type="button" onClick={onAdd} className={darkButton + " mt-5 w-full"}>
          <PlusIcon size={14} />
          Agregar repositorio
        </button>
        <div className="my-4 flex w-full items-center gap-3 text-[11px] text-zinc-400">
          <span className="h-px flex-1 bg-zinc-200 dark:bg-zinc-800" />o
          <span className="h-px flex-1 bg-zinc-200 dark:bg-zinc-800" />
        </div>
        <button
          type="button"
          onClick={onConnect}
          className="inline-flex w-full items-center justify-center gap-2 rounded-lg border border-zinc-300 px-4 py-2 text-xs font-semibold text-zinc-700 hover:bg-zinc-50 dark:border-zinc-700 dark:text-zinc-200 dark:hover:bg-zinc-900"
        >
          <GithubMark size={14} />
          Conectar a GitHub
        </button>
      </div>
    </div>
  );
}
