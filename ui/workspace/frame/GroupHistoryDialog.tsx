// The group history: every titled group kept so far, to bring back onto the
// canvas or to forget. A signed-in user sees the cloud copy when one exists
// (this machine's list, with a notice, while the cloud cannot be reached),
// everyone else the local list. The dialog works on its own copy of the list.
import { useEffect, useState } from "react";
import { accountErrorText } from "../../account/accountErrors";
import { useUserStore } from "../../account/userStore";
import { countOf, spanishDate } from "../../shell/words";
import {
  readGroupHistory,
  storeGroupHistory,
  type GroupHistoryEntry,
} from "../history/groupHistory";
import { storeFailureReason } from "../history/storage";
import { methodDotColor, NEUTRAL_COLOR } from "../records";
import { isObject } from "../records/shape";
import { CloseButton } from "../../shell/CloseButton";
import { ClockIcon } from "../../shell/icons";
import { Dialog } from "../../shell/Dialog";
import { workspaceServices as services } from "./services";

export type GroupHistoryDialogProps = {
  onClose(): void;
  /** "Retomar". */
  onRetomar(entry: GroupHistoryEntry): void;
};

type Listing = { source: "cloud" | "local"; entries: GroupHistoryEntry[] };

/** Stored lists may hold anything; only objects are shown (and kept by a delete). */
const shown = (list: unknown): GroupHistoryEntry[] =>
  Array.isArray(list) ? list.filter(isObject).map((e) => e as GroupHistoryEntry) : [];

const localListing = (): Listing => ({ source: "local", entries: shown(readGroupHistory()) });

const text = (value: unknown) => (typeof value === "string" ? value : "");

function cloudProblem(error: unknown): string {
  const reason = accountErrorText(error, "");
  return (
    "No se pudo cargar el historial de la nube" +
    (reason ? " (" + reason + ")" : "") +
    ". Se muestran los grupos guardados en este equipo."
  );
}

function dateOf(timestamp: unknown): string {
  return typeof timestamp === "number" && Number.isFinite(timestamp) ? spanishDate(timestamp) : "";
}

/** One dot per request node: its method's colour, grey when absent or unknown. */
function methodDots(entry: GroupHistoryEntry): string[] {
  if (!Array.isArray(entry.nodes)) return [];
  return entry.nodes.flatMap((n: unknown) => {
    if (!isObject(n) || n.type !== "method") return [];
    const method = isObject(n.data) ? n.data.method : undefined;
    return [typeof method === "string" ? methodDotColor(method) : NEUTRAL_COLOR];
  });
}

const actionButton =
  "rounded-md px-2.5 py-1 text-[11px] font-semibold transition-colors disabled:opacity-40";

export function GroupHistoryDialog({ onClose, onRetomar }: GroupHistoryDialogProps) {
  const userId = useUserStore((s) => s.user?.$id ?? null);
  // The local list is there from the first frame; a cloud list arrives later.
  const [listing, setListing] = useState<Listing | null>(() =>
    userId && services.listCloudHistory ? null : localListing(),
  );
  const [problem, setProblem] = useState<string | null>(null);

  useEffect(() => {
    const list = services.listCloudHistory;
    if (!userId || !list) {
      setListing(localListing());
      return;
    }
    // A user who signs out while the list is on its way must not get it.
    let current = true;
    setListing(null);
    Promise.resolve()
      .then(() => list(userId))
      .then(
        (entries): Listing => ({ source: "cloud", entries: shown(entries) }),
        (error): Listing => {
          // Unreachable is not empty: say so, and show what this machine keeps.
          if (current) setProblem(cloudProblem(error));
          return localListing();
        },
      )
      .then((next) => {
        if (current) setListing(next);
      });
    return () => {
      current = false;
    };
  }, [userId]);

  const remove = async (index: number) => {
    if (!listing) return;
    const entry = listing.entries[index];
    const entries = listing.entries.filter((_, i) => i !== index);
    setListing({ ...listing, entries });
    const deleteCloud = services.deleteCloudHistory;
    if (listing.source === "cloud") {
      if (userId && deleteCloud) await deleteCloud(userId, text(entry.id)).catch(() => {});
      return;
    }
    const failure = storeGroupHistory(entries);
    setProblem(
      failure &&
        "No se pudo guardar el historial: " +
          storeFailureReason(failure) +
          ". El grupo volverá a aparecer la próxima vez.",
    );
  };

  return (
    <Dialog
      onClose={onClose}
      label="Historial de grupos"
      className="flex w-[32rem] flex-col"
      maxHeight="70vh"
    >
      <header className="flex items-center justify-between pb-3">
        <h2 className="text-sm font-semibold text-zinc-900 dark:text-zinc-100">
          Historial de grupos
        </h2>
        <CloseButton onClose={onClose} />
      </header>
      {problem && (
        <p
          role="alert"
          className="mb-2 rounded-md bg-amber-50 px-3 py-2 text-[11px] text-amber-900 dark:bg-amber-950 dark:text-amber-100"
        >
          {problem}
        </p>
      )}
      {listing && listing.entries.length === 0 && (
        <div className="flex flex-col items-center gap-2 py-10 text-xs text-zinc-500 dark:text-zinc-400">
          <ClockIcon size={22} className="text-zinc-400" />
          No hay grupos guardados aún.
        </div>
      )}
      {listing && listing.entries.length > 0 && (
        <ul className="-mx-1 flex min-h-0 flex-col gap-2 overflow-y-auto px-1">
          {listing.entries.map((entry, index) => {
            const count = typeof entry.methodCount === "number" ? entry.methodCount : 0;
            const url = text(entry.url);
            return (
              <li
                key={index}
                className="flex items-center gap-3 rounded-lg border border-zinc-200 px-3 py-2.5 dark:border-zinc-800"
              >
                <div className="min-w-0 flex-1">
                  <div className="flex items-baseline gap-2">
                    <span
                      title={text(entry.title)}
                      className="truncate text-xs font-semibold text-zinc-900 dark:text-zinc-100"
                    >
                      {text(entry.title)}
                    </span>
                    <span className="shrink-0 text-[10px] text-zinc-400">
                      {dateOf(entry.timestamp)}
                    </span>
                  </div>
                  <div
                    title={url || undefined}
                    className="truncate font-mono text-[11px] text-zinc-500 dark:text-zinc-400"
                  >
                    {url || "Sin URL"}
                  </div>
                  <div className="mt-1 flex items-center gap-1">
                    {methodDots(entry).map((color, i) => (
                      <span
                        key={i}
                        data-testid="method-dot"
                        className="h-1.5 w-1.5 rounded-full"
                        style={{ background: color }}
                      />
                    ))}
                    <span className="ml-1 text-[10px] text-zinc-500 dark:text-zinc-400">
                      {countOf(count, "petición")}
                    </span>
                  </div>
                </div>
                <button
                  type="button"
                  className={
                    actionButton +
                    " bg-zinc-900 text-white hover:bg-zinc-700 dark:bg-zinc-100 dark:text-zinc-900 dark:hover:bg-zinc-300"
                  }
                  onClick={() => onRetomar(entry)}
                >
                  Retomar
                </button>
                <button
                  type="button"
                  className={
                    actionButton +
                    " text-red-600 hover:bg-red-50 dark:text-red-400 dark:hover:bg-red-950"
                  }
                  onClick={() => void remove(index)}
                >
                  Eliminar
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </Dialog>
  );
}
