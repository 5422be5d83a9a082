// The top bar's "Cerrar sesión".
import { GITHUB_TOKEN } from "../../account/bridge";
import { useUserStore } from "../../account/userStore";
import { useScreenStore } from "../../shell/screenStore";
import { workspaceServices as services } from "./services";

/**
 * Ends the backend session, then forgets the GitHub token, the user and the
 * screen. A failed sign-out leaves everything as it was.
 */
export async function signOutOfWorkspace(): Promise<void> {
  try {
    await services.signOut();
  } catch {
    return;
  }
  try {
    await services.deleteCredential(GITHUB_TOKEN);
  } catch (error) {
    console.error("[varqo] delete credential:", error);
  }
  useUserStore.getState().setUser(null);
  useScreenStore.getState().goToAuth();
}
