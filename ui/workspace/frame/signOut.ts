// The top bar's "Cerrar sesión".
import { finishBeforeLeaving } from "../../shell/leaving";
import { useScreenStore } from "../../shell/screenStore";
import { workspaceServices as services } from "./services";

/**
 * Signs out here at once, whether or not the backend answers: the account's
 * records, its GitHub token and the canvas go, and the sign-in screen shows.
 */
export async function signOutOfWorkspace(): Promise<void> {
  // Writes that wait for a pause go first, as the account's, with their cloud copies.
  finishBeforeLeaving();
  await services.leaveAccount();
  useScreenStore.getState().goToAuth();
}
