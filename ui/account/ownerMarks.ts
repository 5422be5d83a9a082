// Two marks in local storage that say whose the page's records are: the
// account that owns them (none: the guest), and an account signed out here
// whose backend session has still to be ended.
export const OWNER_KEY = "varqo-owner";
export const PENDING_SIGN_OUT_KEY = "varqo-pending-sign-out";

function readMark(key: string): string | null {
  try {
    return localStorage.getItem(key) || null;
  } catch {
    return null;
  }
}

export function writeMark(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch (error) {
    console.error("[varqo] local owner:", error);
  }
}

/** The account whose records this machine holds; null for the guest's. */
export const localOwner = (): string | null => readMark(OWNER_KEY);

/** The account signed out here whose backend session has still to be ended. */
export const pendingSignOutUser = (): string | null => readMark(PENDING_SIGN_OUT_KEY);

export function setPendingSignOut(userId: string | null): void {
  writeMark(PENDING_SIGN_OUT_KEY, userId);
}
