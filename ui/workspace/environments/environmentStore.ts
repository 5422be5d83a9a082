// Environments: named sets of variables, one of them active. The active set
// fills request templates, the code export and every started mock server.
import { create } from "zustand";
import { isHeaderPair, type HeaderPair } from "../records";

export type EnvProfile = { name: string; vars: HeaderPair[] };

export const PROFILES_KEY = "varqo-env-profiles";
export const ACTIVE_KEY = "varqo-env-active";
const DEFAULT_ACTIVE = "dev";

export type EnvironmentState = {
  profiles: EnvProfile[];
  /** Name of the active profile; no profile of that name need exist. */
  activeProfile: string;
  setActiveProfile(name: string): void;
  /** The active profile's variables in order, duplicates included. */
  getActiveVars(): HeaderPair[];
  upsertVar(profile: string, key: string, value: string): void;
  removeVar(profile: string, key: string): void;
  renameProfile(oldName: string, newName: string): void;
  /** False, with nothing changed, when a profile of that name exists. */
  addProfile(name: string): boolean;
  removeProfile(name: string): void;
};

export function defaultProfiles(): EnvProfile[] {
  return ["dev", "staging", "prod"].map((name) => ({ name, vars: [] }));
}

/**
 * Reads the stored profile list. Text that is not JSON, or JSON that is not a
 * list, gives the defaults; entries without a text name and variables that are
 * not text pairs are skipped so that one damaged entry does not take the
 * others down with it.
 */
export function parseStoredProfiles(text: string | null): EnvProfile[] {
  if (text === null) return defaultProfiles();
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return defaultProfiles();
  }
  if (!Array.isArray(value)) return defaultProfiles();
  return value
    .filter(
      (p): p is { name: string; vars?: unknown } =>
        typeof p === "object" && p !== null && typeof p.name === "string",
    )
    .map((p) => ({ name: p.name, vars: Array.isArray(p.vars) ? p.vars.filter(isHeaderPair) : [] }));
}

function readStorage(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStorage(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch (err) {
    // A full or disabled storage must not stop the edit in memory.
    console.error("[varqo] environments:", err);
  }
}

function storeProfiles(profiles: EnvProfile[]): void {
  writeStorage(PROFILES_KEY, JSON.stringify(profiles));
}

function storeActive(name: string): void {
  writeStorage(ACTIVE_KEY, name);
}

/** Builds a store from what local storage holds now. Nothing is written until a change. */
export function createEnvironmentStore() {
  return create<EnvironmentState>()((set, get) => ({
    profiles: parseStoredProfiles(readStorage(PROFILES_KEY)),
    activeProfile: readStorage(ACTIVE_KEY) || DEFAULT_ACTIVE,

    setActiveProfile(name) {
      storeActive(name);
      set({ activeProfile: name });
    },

    getActiveVars() {
      const { profiles, activeProfile } = get();
      return profiles.find((p) => p.name === activeProfile)?.vars ?? [];
    },

    upsertVar(profile, key, value) {
      const profiles = get().profiles.map((p) => {
        if (p.name !== profile) return p;
        const at = p.vars.findIndex((v) => v.key === key);
        const vars =
          at < 0
            ? [...p.vars, { key, value }]
            : p.vars.map((v, i) => (i === at ? { key, value } : v));
        return { ...p, vars };
      });
      storeProfiles(profiles);
      set({ profiles });
    },

    removeVar(profile, key) {
      const profiles = get().profiles.map((p) =>
        p.name === profile ? { ...p, vars: p.vars.filter((v) => v.key !== key) } : p,
      );
      storeProfiles(profiles);
      set({ profiles });
    },

    renameProfile(oldName, newName) {
      const profiles = get().profiles.map((p) =>
        p.name === oldName ? { ...p, name: newName } : p,
      );
      const current = get().activeProfile;
      const activeProfile = current === oldName ? newName : current;
      storeProfiles(profiles);
      storeActive(activeProfile);
      set({ profiles, activeProfile });
    },

    addProfile(name) {
      if (get().profiles.some((p) => p.name === name)) return false;
      const profiles = [...get().profiles, { name, vars: [] }];
      storeProfiles(profiles);
      set({ profiles });
      return true;
    },

    removeProfile(name) {
      const profiles = get().profiles.filter((p) => p.name !== name);
      const current = get().activeProfile;
      const activeProfile = current === name ? (profiles[0]?.name ?? DEFAULT_ACTIVE) : current;
      storeProfiles(profiles);
      storeActive(activeProfile);
      set({ profiles, activeProfile });
    },
  }));
}

export const useEnvironmentStore = createEnvironmentStore();
/** The page-wide environment store (a zustand hook with `getState`). */
export const EnvironmentStore = useEnvironmentStore;
