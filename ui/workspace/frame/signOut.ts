// The top bar's "Cerrar sesión".
import { useScreenStore } from "../../shell/screenStore";
import { workspaceServices as services } from "./services";

/**
 * Signs out here at once, whether or not the backend answers: the account's
 * records, its GitHub token and the canvas go, and the sign-in screen shows.
 */
export async function signOutOfWorkspace(): Promise<void> {
  await services.leaveAccount();
  useScreenStore.getState().goToAuth();
}
