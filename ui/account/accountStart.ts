// Whether the account of an earlier run is still signed in when the app
// starts, and what happens here when its session ends. The backend answers
// one of three things: the account (signed in), no session (it ended: the
// account leaves this machine as at a sign-out, its unsent copies kept for
// its next session), or nothing in time (no network, a backend that hangs:
// the account stays signed in here, offline, with its records and its
// outbox, and is asked about again until the backend answers).
import { create } from "zustand";
import { getInstallationSettings } from "../shell/settings";
import { useScreenStore } from "../shell/screenStore";
import { flushCloudCopies, onSessionEnded } from "./cloudSync";
import { setSignedInUser } from "./localOwner";
import { localOwner, pendingSignOutUser, rememberedAccount, setPendingSignOut } from "./ownerMarks";
import { retryLater } from "./retryLater";
import { checkAccount, forgetSessionCopy, START_CHECK_LIMIT_MS } from "./session";
import { finishPendingSignOut, leaveHere } from "./signOut";
import { useUserStore, type AccountUser } from "./userStore";

export type AccountStatus = {
  /** The signed-in account could not be checked with the backend yet. */
  offline: boolean;
  /** The account's session ended while it was signed in here. */
  sessionEnded: boolean;
};

export const useAccountStatus = create<AccountStatus>()(() => ({
  offline: false,
  sessionEnded: false,
}));

export const SESSION_ENDED_TEXT =
  "Tu sesión terminó. Iniciá sesión de nuevo para volver a tu cuenta; lo que no se había copiado a la nube se enviará entonces.";

export const OFFLINE_TEXT =
  "No se puede conectar con el servidor de cuentas. Seguís con tu cuenta en este equipo; las copias a la nube se enviarán cuando responda.";

/**
 * The session of `userId` is gone (it expired, or was ended elsewhere): the
 * account leaves this machine and the sign-in screen says why.
 */
export async function endAccountHere(userId: string): Promise<void> {
  // Signed out here already: nothing is left to end at the backend.
  if (pendingSignOutUser() === userId) setPendingSignOut(null);
  if (localOwner() !== userId && useUserStore.getState().user?.$id !== userId) return;
  recheck.cancel();
  forgetSessionCopy();
  useAccountStatus.setState({ offline: false, sessionEnded: true });
  await leaveHere();
  useScreenStore.getState().goToAuth();
}

function within<T>(work: Promise<T>, limitMs: number, late: T): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  return Promise.race([
    work,
    new Promise<T>((resolve) => {
      timer = setTimeout(() => resolve(late), limitMs);
    }),
  ]).finally(() => clearTimeout(timer));
}

/** The account at a start: its record, or null for the guest; `ended` when its session had ended. */
export type AccountAtStart = { user: AccountUser | null; ended: boolean };

export async function startAccount(): Promise<AccountAtStart> {
  if (!getInstallationSettings().backendEndpoint) return { user: null, ended: false };
  // A session whose account signed out here is ended first, never resumed.
  if (!(await within(finishPendingSignOut(), START_CHECK_LIMIT_MS, false)))
    return { user: null, ended: false };
  const owner = localOwner();
  const check = await checkAccount();
  if (check.kind === "user") return { user: check.user, ended: false };
  if (owner === null) return { user: null, ended: false };
  if (check.kind === "none") {
    await endAccountHere(owner);
    return { user: null, ended: true };
  }
  useAccountStatus.setState({ offline: true });
  recheck.schedule();
  return { user: rememberedAccount(owner), ended: false };
}

/** While offline: asks the backend again, until it answers. */
async function recheckAccount(): Promise<void> {
  const owner = localOwner();
  if (owner === null || !useAccountStatus.getState().offline) return;
  const check = await checkAccount();
  if (check.kind === "unreachable") return recheck.schedule();
  recheck.succeeded();
  if (localOwner() !== owner) return;
  if (check.kind === "none") return endAccountHere(owner);
  useAccountStatus.setState({ offline: false });
  // The same account brings its fresh record; another one's session takes
  // the machine over as any sign-in does.
  setSignedInUser(check.user);
  flushCloudCopies();
}

const recheck = retryLater(() => void recheckAccount());

/** Once, at the page's start: a session that ends while in use ends the account here. */
export function followAccountSession(): void {
  onSessionEnded((userId) => void endAccountHere(userId));
  window.addEventListener("online", () => {
    if (useAccountStatus.getState().offline && recheck.cancel()) void recheckAccount();
  });
  useUserStore.subscribe((state, previous) => {
    // A sign-in clears what the sign-in screen said about the last session.
    if (state.user && useAccountStatus.getState().sessionEnded)
      useAccountStatus.setState({ sessionEnded: false });
    // Offline is a word about the account signed in then, and no other.
    const left = previous.user !== null && state.user?.$id !== previous.user.$id;
    if (left && useAccountStatus.getState().offline) {
      recheck.cancel();
      useAccountStatus.setState({ offline: false });
    }
  });
}
