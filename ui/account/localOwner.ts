// Whose the records in this machine's local storage are: the guest's, or one
// account's. An account's records leave with it (its cloud copies keep them),
// so the next person, guest or another account, meets none of them; a guest
// who signs in hands their records to the account, which copies them up.
import { copyUpLocalRecords, forgetCloudKnowledgeExcept, keepCloudCopiesOf } from "./cloudSync";
import {
  localOwner,
  OWNER_KEY,
  pendingSignOutUser,
  rememberAccount,
  writeMark,
} from "./ownerMarks";
import { useUserStore, type AccountUser } from "./userStore";

/**
 * Records that belong to whoever uses the machine: keys, key prefixes, what
 * still waits in memory to be written (`flush`), and what lives in memory.
 */
export type OwnedRecords = {
  keys?: string[];
  prefixes?: string[];
  flush?(): void;
  forget?(): void;
};

const owned: OwnedRecords[] = [];

/** Declares records of a feature as the local owner's. */
export function ownLocalRecords(records: OwnedRecords): void {
  owned.push(records);
}

// Edits that wait for a pause are written while the records are still the
// leaving owner's, so that their copies go with the rest.
function flushOwnedRecords(): void {
  for (const records of owned) {
    try {
      records.flush?.();
    } catch (error) {
      console.error("[varqo] write local records:", error);
    }
  }
}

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
  flushOwnedRecords();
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
  rememberAccount(user);
  useUserStore.getState().setUser(user);
}
