import { create } from "zustand";

export type Screen = "onboarding" | "auth" | "main" | "settings";

export interface ScreenStore {
  screen: Screen;
  /**
   * Whether the workspace stays behind the sign-in screen, as it was: a guest
   * who signs in from a locked feature comes back to the same canvas.
   */
  keepWorkspace: boolean;
  goToAuth(): void;
  /** The sign-in screen over the workspace, which waits behind it. */
  signInFromWorkspace(): void;
  goToMain(): void;
  goToSettings(): void;
  goBack(): void;
}

// Never persisted: every page load starts with the introduction.
export const useScreenStore = create<ScreenStore>()((set) => ({
  screen: "onboarding",
  keepWorkspace: false,
  goToAuth: () => set({ screen: "auth", keepWorkspace: false }),
  signInFromWorkspace: () => set({ screen: "auth", keepWorkspace: true }),
  goToMain: () => set({ screen: "main", keepWorkspace: false }),
  goToSettings: () => set({ screen: "settings", keepWorkspace: false }),
  goBack: () => set({ screen: "main", keepWorkspace: false }),
}));
