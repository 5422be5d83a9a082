// The address of a public repository to add, analysed on "Agregar" or Enter.
import { SpinnerIcon } from "../../../shell/icons";
import { githubBases } from "../githubApi";
import { darkButton } from "../look";

export function AddingView({
  address,
  setAddress,
  analysing,
  onAdd,
}: {
  address: string;
  setAddress(text: string): void;
  analysing: boolean;
  onAdd(): void;
}) {
  const disabled = analysing || !address.trim();
  return (
    <div className="flex flex-1 items-start justify-center p-10">
      <div className="w-full max-w-lg">
        <h2 className="text-sm font-semibold">URL del repositorio</h2>
        <p className="mt-1 text-xs text-zinc-500 dark:text-zinc-400">
          Ingresa la URL de un repositorio público de GitHub para analizar sus endpoints.
        </p>
        <div className="mt-4 flex gap-2">
          <input
            autoFocus
            aria-label="URL del repositorio"
            value={address}
            placeholder={githubBases().web + "/usuario/repo"}
            onChange={(e) => setAddress(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && !disabled) onAdd();
            }}
            className="min-w-0 flex-1 rounded-lg border border-zinc-300 bg-white px-3 py-2 font-mono text-xs outline-none focus:border-zinc-500 dark:border-zinc-700 dark:bg-zinc-900 dark:focus:border-zinc-500"
          />
          <button type="button" disabled={disabled} onClick={onAdd} className={darkButton}>
            {analysing && <SpinnerIcon size={14} />}
            {analysing ? "Analizando..." : "Agregar"}
          </button>
        </div>
      </div>
    </div>
  );
}
