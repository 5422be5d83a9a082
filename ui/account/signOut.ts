// Signing out happens here at once, whatever the backend does: the account's
// records and GitHub token leave the machine and the page is a guest's. The
// backend session ends when the backend answers, after the account's last
// copies have reached its cloud; until then it is never used to sign anybody
// in again.
import { isPassingFailure, refusalCode } from "./accountErrors";
import { backend } from "./backend";
import { GITHUB_TOKEN } from "./bridge";
import { forgetCloudKnowledgeExcept, sendCopiesOf } from "./cloudSync";
import { setSignedInUser } from "./localOwner";
import { localOwner, pendingSignOutUser, setPendingSignOut } from "./ownerMarks";
import { retryLater } from "./retryLater";
import { endSession, forgetSessionCopy } from "./session";
import { deleteCredential } from "../shell/credentials";
import { useUserStore } from "./userStore";

const retry = retryLater(() => void finishPendingSignOut());
let running: Promise<boolean> | null = null;

async function endPendingSession(): Promise<boolean> {
  const userId = pendingSignOutUser();
  if (!userId) return true;
  // What cannot go now stays in the outbox for the account's next session.
  await sendCopiesOf(userId);
  try {
    await endSession("current");
  } catch (error) {
    if (isPassingFailure(error) && !isSessionGone(error)) {
      retry.schedule();
      return false;
    }
    // Refused because the session had ended already: nothing is left open.
  }
  forgetSessionCopy();
  setPendingSignOut(null);
  forgetCloudKnowledgeExcept([localOwner()]);
  retry.succeeded();
  return true;
}

const isSessionGone = (error: unknown) => refusalCode(error) === 401;

/**
 * Ends the backend session of an account signed out here, once its copies
 * are out. Answers whether no such session is left open; while the backend
 * does not answer it tries again by itself.
 */
export function finishPendingSignOut(): Promise<boolean> {
  if (!backend) {
    setPendingSignOut(null);
    return Promise.resolve(true);
  }
  running ??= endPendingSession()
    .catch((error) => {
      console.error("[varqo] sign out:", error);
      retry.schedule();
      return false;
    })
    .finally(() => {
      running = null;
    });
  return running;
}

/**
 * The account's records and its GitHub token leave this machine, whatever
 * the backend does; what of them had not reached the cloud waits in the
 * outbox for that account's next session.
 */
export async function leaveHere(): Promise<void> {
  // Gone before anything can read it for the next person.
  const forgetToken = deleteCredential(GITHUB_TOKEN).catch((error) =>
    console.error("[varqo] delete credential:", error),
  );
  setSignedInUser(null);
  await forgetToken;
}

/** Signs the current account out of this machine now; the backend follows when it answers. */
export async function leaveAccount(): Promise<void> {
  const user = useUserStore.getState().user;
  if (user) setPendingSignOut(user.$id);
  await leaveHere();
  void finishPendingSignOut();
}
