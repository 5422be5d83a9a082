// What the workspace needs from other subsystems, behind one seam that tests
// swap freely.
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
  /** The cloud copy of a group-history entry; null while no cloud store exists. */
  upsertCloudHistory: CloudHistoryWriter | null;
  /** The cloud history's list and delete; null until cloud copies exist, so everyone uses the local list. */
  listCloudHistory: CloudHistoryLister | null;
  deleteCloudHistory: CloudHistoryDeleter | null;
  randomPort(): number;
  generateUuid(): string;
};

export const workspaceServices: WorkspaceServices = {
  signOut,
  deleteCredential,
  upsertCloudHistory: null,
  listCloudHistory: null,
  deleteCloudHistory: null,
  randomPort,
  generateUuid,
};
