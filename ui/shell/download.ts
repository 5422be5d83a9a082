// Saving a text the page made (a code export, a flow file, a mock API) as a
// file. The page only offers the file; where it lands is the shell's choice,
// and the shell says how it went through `window.__VARQO_ON_DOWNLOAD__`.

export const TEXT_FILE_TYPE = "text/plain;charset=utf-8";

export function downloadText(fileName: string, text: string, type: string = TEXT_FILE_TYPE): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.style.display = "none";
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The engine may read the file after the click returns; keep it a while.
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
  }
}

/** Why the shell could not save a file. */
export type DownloadFailure = "folder" | "unwritable" | "name" | "write" | "cancelled" | "failed";

/** How a download ended: the file's name as saved (or as it would have been) and its folder. */
export type DownloadOutcome = { name: string; folder: string; failure: DownloadFailure | null };

const FAILURE_TEXTS: Record<DownloadFailure, string> = {
  folder: "No se pudo crear la carpeta de descargas",
  unwritable: "No se puede escribir en la carpeta de descargas",
  name: "Ya hay demasiados archivos con ese nombre en la carpeta",
  write: "No se pudo escribir el archivo en la carpeta",
  cancelled: "La descarga se canceló",
  failed: "La descarga falló",
};

export const downloadFailureText = (failure: DownloadFailure) => FAILURE_TEXTS[failure];

/** The shell's report as an outcome, or null when it is not one. */
export function readDownloadOutcome(value: unknown): DownloadOutcome | null {
  if (typeof value !== "object" || value === null) return null;
  const { name, folder, failure } = value as Record<string, unknown>;
  if (typeof name !== "string" || typeof folder !== "string") return null;
  if (failure === null) return { name, folder, failure };
  return typeof failure === "string" && Object.hasOwn(FAILURE_TEXTS, failure)
    ? { name, folder, failure: failure as DownloadFailure }
    : { name, folder, failure: "failed" };
}

declare global {
  interface Window {
    /** Called by the shell when a file the page offered was saved or could not be. */
    __VARQO_ON_DOWNLOAD__?: (report: unknown) => void;
  }
}

/** Hands every outcome the shell reports to `show`; answers the function that stops it. */
export function listenForDownloads(show: (outcome: DownloadOutcome) => void): () => void {
  const listener = (report: unknown) => {
    const outcome = readDownloadOutcome(report);
    if (outcome) show(outcome);
  };
  window.__VARQO_ON_DOWNLOAD__ = listener;
  return () => {
    if (window.__VARQO_ON_DOWNLOAD__ === listener) window.__VARQO_ON_DOWNLOAD__ = undefined;
  };
}
