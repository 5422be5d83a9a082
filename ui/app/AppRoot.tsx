import { useEffect, useRef, useState } from "react";
import { deleteCloudMockApi, listCloudMockApis, upsertCloudMockApi } from "../account/cloud";
import { GithubImportScreen } from "../account/github/GithubImportScreen";
import { LoginScreen } from "../account/LoginScreen";
import { getCurrentUser } from "../account/session";
import { useUserStore } from "../account/userStore";
import { plugMockApiCloud } from "../mock/cloud";
import { installCloseGuard } from "../mock/closeGuard";
import { MockApiScreen } from "../mock/screen/MockApiScreen";
import { WorkspaceSlotsProvider, type WorkspaceSlots } from "../workspace/frame/slots";
import { MainWorkspace } from "../workspace/MainWorkspace";
import { SettingsScreen } from "../workspace/settings/SettingsScreen";
import { OnboardingScreen } from "./OnboardingScreen";
import { useScreenStore, type Screen } from "../shell/screenStore";

// The screens of other subsystems that the workspace shows in its places
// (the mock manager, the GitHub import); a place left out shows its notice.
const workspaceSlots: Partial<WorkspaceSlots> = { MockApiScreen, GithubImportScreen };

// A signed-in user's mock APIs are copied to the account's cloud.
plugMockApiCloud({
  list: listCloudMockApis,
  upsert: upsertCloudMockApi,
  remove: deleteCloudMockApi,
});

export function AppRoot() {
  const screen = useScreenStore((s) => s.screen);
  const goToAuth = useScreenStore((s) => s.goToAuth);
  const goToMain = useScreenStore((s) => s.goToMain);
  const [checking, setChecking] = useState(true);
  // Strict mode runs effects twice in development; the start-up work must not.
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;

    void getCurrentUser().then((user) => {
      if (user) {
        useScreenStore.getState().goToMain();
        useUserStore.getState().setUser(user);
      }
      setChecking(false);
    });

    installCloseGuard().catch((error) => console.error("[varqo] close handler:", error));
  }, []);

  if (checking) return null;

  const screens: Record<Screen, () => JSX.Element> = {
    onboarding: () => <OnboardingScreen onDone={goToAuth} />,
    auth: () => <LoginScreen onSuccess={goToMain} />,
    main: () => (
      <WorkspaceSlotsProvider slots={workspaceSlots}>
        <MainWorkspace />
      </WorkspaceSlotsProvider>
    ),
    settings: () => <SettingsScreen />,
  };

  // Keyed by the screen so every switch mounts it anew and replays the fade-in.
  return (
    <div key={screen} className="screen-enter">
      {screens[screen]()}
    </div>
  );
}
