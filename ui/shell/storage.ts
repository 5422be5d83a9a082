// Writes to the page's local storage that never throw. The store holds about
// five million characters for the whole page, so a full store is an everyday
// event: the caller keeps its state in memory and tells the user, instead of
// losing the change that wrote.

/** About what the page's store (local or session) holds in all, in characters. */
export const STORE_CHARS = 5_000_000;

/** Why a write did not happen: no room left, or no storage at all. */
export type StoreFailure = "full" | "unavailable";

function isQuotaError(error: unknown): boolean {
  const name = (error as { name?: unknown } | null)?.name;
  return name === "QuotaExceededError" || name === "NS_ERROR_DOM_QUOTA_REACHED";
}

export function storeItem(
  key: string,
  text: string,
  storage: Storage = localStorage,
): StoreFailure | null {
  try {
    storage.setItem(key, text);
    return null;
  } catch (error) {
    return isQuotaError(error) ? "full" : "unavailable";
  }
}

export function storeFailureReason(failure: StoreFailure): string {
  return failure === "full"
    ? "el almacenamiento local está lleno"
    : "el almacenamiento local no responde";
}
