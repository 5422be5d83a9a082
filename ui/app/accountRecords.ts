// Which of the page's records belong to whoever uses the machine (the guest
// or one account), and where cloud copies read this machine's records. The
// theme, the environments and the AI settings are the machine's own and stay.
import { registerCloudSource } from "../account/cloudSync";
import { REPOS_KEY, SELECTED_REPO_KEY } from "../account/github/importState";
import { REPO_CACHE_PREFIX } from "../account/github/repoAddress";
import { ownLocalRecords } from "../account/localOwner";
import { MOCK_APIS_KEY } from "../mock/mockApis";
import { flushMockApis, forgetMockApis, mockApiCloudSource } from "../mock/mockApiStore";
import { RUNNING_SERVERS_KEY } from "../mock/runningServers";
import { COLLECTIONS_KEY } from "../workspace/history/collections";
import { HISTORY_KEY, historyCloudSource } from "../workspace/history/groupHistory";
import { dropRecovery, forgetRecovered } from "../workspace/frame/recovery";
import { flushPendingHistory } from "../workspace/history/pendingEntries";
import { useExecutionStore } from "../workspace/run/executionStore";
import { useUndoStore } from "../workspace/undo/undoStore";

let declared = false;

export function declareAccountRecords(): void {
  if (declared) return;
  declared = true;
  ownLocalRecords({
    keys: [HISTORY_KEY, COLLECTIONS_KEY],
    flush: flushPendingHistory,
    // The canvas itself goes with the screen; what it leaves in the page's stores goes here.
    forget() {
      dropRecovery();
      forgetRecovered();
      useUndoStore.setState({ past: [], future: [] });
      useExecutionStore.setState({ loading: {}, responses: {}, responseHistory: {} });
    },
  });
  ownLocalRecords({
    keys: [MOCK_APIS_KEY, RUNNING_SERVERS_KEY],
    flush: flushMockApis,
    forget: forgetMockApis,
  });
  ownLocalRecords({ keys: [REPOS_KEY, SELECTED_REPO_KEY], prefixes: [REPO_CACHE_PREFIX] });
  registerCloudSource("history", historyCloudSource);
  registerCloudSource("mockApi", mockApiCloudSource);
}
