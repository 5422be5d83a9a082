// Marks in local storage that say whose the page's records are: the account
// that owns them (none: the guest) with what the top bar shows of it, and
// an account signed out here whose backend session has still to be ended.
export const OWNER_KEY = "varqo-owner";
export const OWNER_ACCOUNT_KEY = "varqo-owner-account";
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

/** What the page shows of an account: enough to work signed in while the backend cannot be reached. */
export type RememberedAccount = { $id: string; name: string; email: string };

export function rememberAccount(account: RememberedAccount | null): void {
  writeMark(
    OWNER_ACCOUNT_KEY,
    account && JSON.stringify({ $id: account.$id, name: account.name, email: account.email }),
  );
}

/** The remembered account of `userId`; only its id when nothing of it was kept. */
export function rememberedAccount(userId: string): RememberedAccount {
  try {
    const value: unknown = JSON.parse(readMark(OWNER_ACCOUNT_KEY) ?? "null");
    const account = value as Partial<RememberedAccount> | null;
    if (account?.$id === userId)
      return {
        $id: userId,
        name: typeof account.name === "string" ? account.name : "",
        email: typeof account.email === "string" ? account.email : "",
      };
  } catch {
    // A damaged mark: the id alone will do.
  }
  return { $id: userId, name: "", email: "" };
}
