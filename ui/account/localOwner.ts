// Whose the records in this machine's local storage are: the guest's, or one
// account's. An account's records leave with it (its cloud copies keep them),
// so the next person, guest or another account, meets none of them; a guest
// who signs in hands their records to the account, which copies them up.
import {
  copyUpLocalRecords,
  forgetCloudKnowledgeExcept,
  keepCloudCopiesOf,
  setLingeringSession,
  setLocalOwnerSource,
} from "./cloudSync";
import { useUserStore, type AccountUser } from "./userStore";

export const OWNER_KEY = "varqo-owner";
export const PENDING_SIGN_OUT_KEY = "varqo-pending-sign-out";

/** Records that belong to whoever uses the machine: keys, key prefixes, and what lives in memory. */
export type OwnedRecords = { keys?: string[]; prefixes?: string[]; forget?(): void };

const owned: OwnedRecords[] = [];

/** Declares records of a feature as the local owner's. */
export function ownLocalRecords(records: OwnedRecords): void {
  owned.push(records);
}

function readMark(key: string): string | null {
  try {
    return localStorage.getItem(key) || null;
  } catch {
    return null;
  }
}

function writeMark(key: string, value: string | null): void {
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

setLocalOwnerSource(localOwner);
setLingeringSession(pendingSignOutUser);

// What lives in memory goes first: it may still look at the stored records
// (which servers run, say) before they go.
function forgetOwnedRecords(): void {
  for (const records of owned) {
    try {
      records.forget?.();
    } catch (error) {
      console.error("[varqo] forget local records:", error);
    }
  }
  const keys = new Set(owned.flatMap((r) => r.keys ?? []));
  const prefixes = owned.flatMap((r) => r.prefixes ?? []);
  try {
    for (let i = localStorage.length - 1; i >= 0; i--) {
      const key = localStorage.key(i);
      if (key !== null && (keys.has(key) || prefixes.some((p) => key.startsWith(p))))
        localStorage.removeItem(key);
    }
  } catch (error) {
    console.error("[varqo] forget local records:", error);
  }
}

/**
 * Makes the local records belong to `userId` (null: the guest). The guest's
 * become the account's and are copied up; another account's go, what of
 * them had not reached the cloud yet waiting in the outbox for that account.
 */
export function settleLocalOwner(userId: string | null): void {
  const owner = localOwner();
  if (owner === userId) return;
  if (owner !== null) {
    keepCloudCopiesOf(owner);
    forgetOwnedRecords();
  }
  writeMark(OWNER_KEY, userId);
  forgetCloudKnowledgeExcept([userId, pendingSignOutUser()]);
  if (owner === null && userId !== null) copyUpLocalRecords(userId);
}

/** Who is signed in now: the local records follow before anything reads them. */
export function setSignedInUser(user: AccountUser | null): void {
  settleLocalOwner(user?.$id ?? null);
  useUserStore.getState().setUser(user);
}
