// What the workspace needs from other subsystems, behind one seam. Each entry
// is replaced by its owner's function as that lands; tests swap them freely.
import { backend } from "../../account/backend";
import { deleteCredential } from "../../shell/credentials";
import type { CloudHistoryWriter } from "../history/groupHistory";

export type WorkspaceServices = {
  /** Ends the backend session "current"; rejects when that fails. */
  signOut(): Promise<unknown>;
  /** Removes one secret from the operating system's credential store. */
  deleteCredential(name: string): Promise<unknown>;
  /** The cloud copy of a group-history entry; null while no cloud store exists. */
  upsertCloudHistory: CloudHistoryWriter | null;
  randomPort(): number;
  generateUuid(): string;
};

/** A port from 30000 to 39999; whether it is free is found out at start. */
function randomPort(): number {
  return 30000 + Math.floor(Math.random() * 10000);
}

/** A version 4 UUID from the crypto random source, with a time-based fallback. */
function generateUuid(): string {
  const c = globalThis.crypto;
  if (!c?.getRandomValues) {
    return Date.now() + "-" + Math.random().toString(36).slice(2, 10);
  }
  const b = c.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const hex = Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
  return [
    hex.slice(0, 8),
    hex.slice(8, 12),
    hex.slice(12, 16),
    hex.slice(16, 20),
    hex.slice(20),
  ].join("-");
}

export const workspaceServices: WorkspaceServices = {
  signOut: async () => {
    if (!backend) throw new Error("No hay servidor de cuentas configurado");
    return backend.account.deleteSession("current");
  },
  deleteCredential,
  upsertCloudHistory: null,
  randomPort,
  generateUuid,
};
