import { create } from "zustand";
import type { Models } from "appwrite";

/** The backend's account record; the page reads `$id`, `name` and `email`. */
export type AccountUser = Models.User<Models.DefaultPreferences>;

export interface UserStore {
  /** The signed-in account, or null for a guest. */
  user: AccountUser | null;
  setUser(user: AccountUser | null): void;
}

export const useUserStore = create<UserStore>()((set) => ({
  user: null,
  setUser: (user) => set({ user }),
}));
