import { create } from "zustand";
import type { Models } from "appwrite";

/**
 * The backend's account record, of which the page reads `$id`, `name` and
 * `email` (all it keeps of the account while the backend cannot be reached).
 */
export type AccountUser = Pick<Models.User<Models.DefaultPreferences>, "$id" | "name" | "email">;

export interface UserStore {
  /** The signed-in account, or null for a guest. */
  user: AccountUser | null;
  setUser(user: AccountUser | null): void;
}

export const useUserStore = create<UserStore>()((set) => ({
  user: null,
  setUser: (user) => set({ user }),
}));
