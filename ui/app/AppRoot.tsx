import { useEffect, useRef, useState } from "react";
import { mockApiConfigsOf } from "../account/cloud";
import {
  listCloudRecordsSeen,
  queueCloudDelete,
  queueCloudWrite,
  startCloudCopies,
} from "../account/cloudSync";
import { GithubImportScreen } from "../account/github/GithubImportScreen";
import { setSignedInUser } from "../account/localOwner";
import { LoginScreen } from "../account/LoginScreen";
import { followAccountSession, startAccount } from "../account/accountStart";
import { plugMockApiCloud } from "../mock/cloud";
import { installCloseGuard } from "../mock/closeGuard";
import { addMockApisFromEndpoints } from "../mock/mockApiStore";
import { MockApiScreen } from "../mock/screen/MockApiScreen";
import { useEnvironmentStore } from "../workspace/environments/environmentStore";
import {
  dropRecovery,
  forgetRecovered,
  recordRecoveryScreen,
  takeRecovery,
  type Recovery,
} from "../workspace/frame/recovery";
import { WorkspaceSlotsProvider, type WorkspaceSlots } from "../workspace/frame/slots";
import { MainWorkspace } from "../workspace/MainWorkspace";
import { SettingsScreen } from "../workspace/settings/SettingsScreen";
import { declareAccountRecords } from "./accountRecords";
import { OnboardingScreen } from "./OnboardingScreen";
import { DownloadNotice } from "../shell/DownloadNotice";
import { useScreenStore, type Screen } from "../shell/screenStore";

// The screens of other subsystems that the workspace shows in its places
// (the mock manager, the GitHub import), and where the mock APIs it makes from
// imported endpoints are stored; a place left out shows its notice.
const workspaceSlots: Partial<WorkspaceSlots> = {
  MockApiScreen,
  GithubImportScreen,
  createMockApis: addMockApisFromEndpoints,
};

// A signed-in user's mock APIs are copied to the account's cloud.
plugMockApiCloud({
  list: async (userId) => mockApiConfigsOf(await listCloudRecordsSeen("mockApi", userId)),
  upsert: (userId, config) => queueCloudWrite("mockApi", userId, config.id, config),
  remove: (userId, apiId) => queueCloudDelete("mockApi", userId, apiId),
});

/** After a crash: the environments and the screen as they were; the workspace brings its canvas. */
function returnToWorkspace(recovery: Recovery): void {
  useEnvironmentStore.setState(recovery.environments);
  const screens = useScreenStore.getState();
  if (recovery.screen === "settings") screens.goToSettings();
  else screens.goToMain();
}

export function AppRoot() {
  const screen = useScreenStore((s) => s.screen);
  const keepWorkspace = useScreenStore((s) => s.keepWorkspace);
  const goToAuth = useScreenStore((s) => s.goToAuth);
  const goToMain = useScreenStore((s) => s.goToMain);
  const [checking, setChecking] = useState(true);
  // Strict mode runs effects twice in development; the start-up work must not.
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;

    declareAccountRecords();
    // Taken before the owner is settled: a change of owner drops it.
    const recovery = takeRecovery();
    followAccountSession();
    void startAccount().then(({ user, ended }) => {
      // The local records follow: another account's left with it.
      setSignedInUser(user);
      if (recovery && recovery.owner === (user?.$id ?? null)) returnToWorkspace(recovery);
      else {
        forgetRecovered();
        dropRecovery();
        if (user) useScreenStore.getState().goToMain();
        else if (ended) useScreenStore.getState().goToAuth();
      }
      useScreenStore.subscribe((now, before) => {
        if (now.screen !== before.screen) recordRecoveryScreen(now.screen);
      });
      startCloudCopies();
      setChecking(false);
    });

    installCloseGuard().catch((error) => console.error("[varqo] close handler:", error));
  }, []);

  if (checking) return null;

  const screens: Record<Exclude<Screen, "main">, () => JSX.Element> = {
    onboarding: () => <OnboardingScreen onDone={goToAuth} />,
    auth: () => <LoginScreen onSuccess={goToMain} />,
    settings: () => <SettingsScreen />,
  };
  // A guest who signs in from a locked feature finds the workspace as it was.
  const workspace = screen === "main" || (screen === "auth" && keepWorkspace);

  // Keyed by the screen so every switch mounts it anew and replays the fade-in.
  return (
    <>
      {workspace && (
        <div key="main" className="screen-enter" hidden={screen !== "main"}>
          <WorkspaceSlotsProvider slots={workspaceSlots}>
            <MainWorkspace />
          </WorkspaceSlotsProvider>
        </div>
      )}
      {screen !== "main" && (
        <div key={screen} className="screen-enter">
          {screens[screen]()}
        </div>
      )}
      <DownloadNotice />
    </>
  );
}
