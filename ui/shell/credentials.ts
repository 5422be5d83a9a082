// The operating system's credential store, reached through the shell. Values
// never go to local storage, the console or a log; a store failure rejects
// with the store's own error text.
import { invoke } from "./ipc";

/** The stored text, or null when the store holds nothing under `name`. */
export async function readCredential(name: string): Promise<string | null> {
  const stored = await invoke<string | null>("plugin:credentials|read", { name });
  if (typeof stored === "string") return stored;
  // Earlier installations kept the same value in local storage under the same
  // key: move it to the store, and forget it there only once the store has it.
  const legacy = readLegacyValue(name);
  if (legacy === null) return null;
  await writeCredential(name, legacy);
  localStorage.removeItem(name);
  return legacy;
}

/** Stores `value` under `name`, replacing what was there. */
export async function writeCredential(name: string, value: string): Promise<void> {
  await invoke("plugin:credentials|write", { name, value });
}

/** Removes the credential under `name`; resolves also when there was none. */
export async function deleteCredential(name: string): Promise<void> {
  await invoke("plugin:credentials|delete", { name });
}

function readLegacyValue(name: string): string | null {
  try {
    return localStorage.getItem(name);
  } catch {
    return null;
  }
}
