// What the workspace needs from other subsystems, behind one seam that tests
// swap freely.
import { deleteCloudHistory, listCloudHistory, upsertCloudHistory } from "../../account/cloud";
import { signOut } from "../../account/session";
import { generateUuid, randomPort } from "../../mock/ids";
import { deleteCredential } from "../../shell/credentials";
import type {
  CloudHistoryDeleter,
  CloudHistoryLister,
  CloudHistoryWriter,
} from "../history/groupHistory";

export type WorkspaceServices = {
  /** Ends the backend session "current"; rejects when that fails. */
  signOut(): Promise<unknown>;
  /** Removes one secret from the operating system's credential store. */
  deleteCredential(name: string): Promise<unknown>;
  /** The signed-in user's cloud history: copy, list and delete; null leaves everyone with the local list. */
  upsertCloudHistory: CloudHistoryWriter | null;
  listCloudHistory: CloudHistoryLister | null;
  deleteCloudHistory: CloudHistoryDeleter | null;
  randomPort(): number;
  generateUuid(): string;
};

export const workspaceServices: WorkspaceServices = {
  signOut,
  deleteCredential,
  upsertCloudHistory,
  listCloudHistory,
  deleteCloudHistory,
  randomPort,
  generateUuid,
};
