// A short notice for every file the page offers: where the shell saved it,
// or why it could not. A saved file's notice goes by itself after a while; a
// failure stays until it is closed. It shows in the dock below the header,
// clear of the panels' action buttons at the bottom.
import { useEffect } from "react";
import { create } from "zustand";
import { downloadFailureText, listenForDownloads, type DownloadOutcome } from "./download";
import { NoticeDock } from "./NoticeDock";
import { CloseButton } from "./CloseButton";

const SAVED_NOTICE_MS = 8000;

type DownloadNoticeStore = {
  outcome: DownloadOutcome | null;
  show(outcome: DownloadOutcome): void;
  dismiss(): void;
};

export const useDownloadNotice = create<DownloadNoticeStore>()((set) => ({
  outcome: null,
  show: (outcome) => set({ outcome }),
  dismiss: () => set({ outcome: null }),
}));

export function DownloadNotice() {
  const outcome = useDownloadNotice((s) => s.outcome);
  const dismiss = useDownloadNotice((s) => s.dismiss);

  useEffect(() => listenForDownloads(useDownloadNotice.getState().show), []);
  useEffect(() => {
    if (!outcome || outcome.failure) return;
    const timer = setTimeout(dismiss, SAVED_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [outcome, dismiss]);

  return (
    <NoticeDock side="top">{outcome && <Notice outcome={outcome} onClose={dismiss} />}</NoticeDock>
  );
}

function Notice({ outcome, onClose }: { outcome: DownloadOutcome; onClose(): void }) {
  const failed = outcome.failure !== null;
  return (
    <div
      role={failed ? "alert" : "status"}
      aria-label="Descarga"
      className={
        "flex max-w-sm items-start gap-3 rounded-lg border px-4 py-3 text-xs shadow-tinted-lg " +
        (failed
          ? "border-red-300 bg-red-50 text-red-900 dark:border-red-800 dark:bg-red-950 dark:text-red-100"
          : "border-emerald-300 bg-emerald-50 text-emerald-900 dark:border-emerald-800 dark:bg-emerald-950 dark:text-emerald-100")
      }
    >
      <div className="flex min-w-0 flex-col gap-1">
        <p className="font-semibold">
          {failed ? "No se pudo guardar el archivo" : "Archivo guardado"}
        </p>
        <p className="break-all font-mono" data-testid="download-name">
          {outcome.name}
        </p>
        <p className="break-all">
          {outcome.failure
            ? downloadFailureText(outcome.failure) + ": " + outcome.folder
            : "en " + outcome.folder}
        </p>
      </div>
      <CloseButton
        label="Cerrar aviso"
        className={
          "shrink-0 rounded p-0.5 " +
          (failed
            ? "text-red-700 hover:bg-red-100 dark:text-red-300 dark:hover:bg-red-900"
            : "text-emerald-700 hover:bg-emerald-100 dark:text-emerald-300 dark:hover:bg-emerald-900")
        }
        size={12}
        onClose={onClose}
      />
    </div>
  );
}
