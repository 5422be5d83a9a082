import { backend } from "./backend";
import type { AccountUser } from "./userStore";

/** The backend's current account, or null after any failure; never rejects. */
export async function getCurrentUser(): Promise<AccountUser | null> {
  if (!backend) return null;
  try {
    return await backend.account.get();
  } catch {
    return null;
  }
}

/** Ends the backend session "current"; rejects when that fails. */
export async function signOut(): Promise<void> {
  if (!backend) throw new Error("No hay servidor de cuentas configurado");
  await backend.account.deleteSession("current");
}
