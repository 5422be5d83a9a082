// What the workspace needs from other subsystems, behind one seam that tests
// swap freely.
import { historyEntriesOf } from "../../account/cloud";
import { listCloudRecordsSeen, queueCloudDelete, queueCloudWrite } from "../../account/cloudSync";
import { leaveAccount } from "../../account/signOut";
import type {
  CloudHistoryDeleter,
  CloudHistoryLister,
  CloudHistoryWriter,
} from "../history/groupHistory";

export type WorkspaceServices = {
  /** Signs the account out of this machine at once; the backend follows when it answers. */
  leaveAccount(): Promise<unknown>;
  /** The signed-in user's cloud history: copy, list and delete; null leaves everyone with the local list. */
  upsertCloudHistory: CloudHistoryWriter | null;
  listCloudHistory: CloudHistoryLister | null;
  deleteCloudHistory: CloudHistoryDeleter | null;
};

export const workspaceServices: WorkspaceServices = {
  leaveAccount,
  upsertCloudHistory: (userId, entry) => queueCloudWrite("history", userId, entry.id, entry),
  listCloudHistory: async (userId) =>
    historyEntriesOf(await listCloudRecordsSeen("history", userId)),
  deleteCloudHistory: (userId, entryId) => queueCloudDelete("history", userId, entryId),
};
