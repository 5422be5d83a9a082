// A notice for writes to local storage that failed: the change stays in
// memory and the user learns that it was not stored. One line per source, so
// that typing in a group's name with a full store shows one notice, not one
// per keystroke, and a later write that succeeds takes its line away.
import { create } from "zustand";
import { storeFailureText, type HistoryWriteFailure } from "../history/storage";
import { CloseButton } from "../../shell/CloseButton";

type Source = "history" | "collections";

type StorageNoticeStore = {
  /** What the user reads, per source. */
  failures: Partial<Record<Source, string>>;
  /** Records the outcome of one write: a failure, or null for a write that went through. */
  report(source: Source, failure: HistoryWriteFailure | null): void;
  dismiss(): void;
};

export const useStorageNotice = create<StorageNoticeStore>()((set) => ({
  failures: {},
  report: (source, failure) =>
    set((s) => {
      const text = failure ? storeFailureText(source, failure) : undefined;
      return s.failures[source] === text ? s : { failures: { ...s.failures, [source]: text } };
    }),
  dismiss: () => set({ failures: {} }),
}));

export function StorageNotice() {
  const failures = useStorageNotice((s) => s.failures);
  const dismiss = useStorageNotice((s) => s.dismiss);
  const lines = Object.values(failures).filter((text): text is string => !!text);
  if (lines.length === 0) return null;
  return (
    <div
      role="alert"
      className="flex max-w-lg items-start gap-3 rounded-lg border border-amber-300 bg-amber-50 px-4 py-3 text-xs text-amber-900 shadow-tinted-lg dark:border-amber-700 dark:bg-amber-950 dark:text-amber-100"
    >
      <div className="flex flex-col gap-1">
        {lines.map((line) => (
          <p key={line}>{line}</p>
        ))}
      </div>
      <CloseButton
        label="Cerrar aviso"
        className="rounded p-0.5 text-amber-700 hover:bg-amber-100 dark:text-amber-300 dark:hover:bg-amber-900"
        size={12}
        onClose={dismiss}
      />
    </div>
  );
}
