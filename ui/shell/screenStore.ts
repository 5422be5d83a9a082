import { create } from "zustand";

export type Screen = "onboarding" | "auth" | "main" | "settings";

export interface ScreenStore {
  screen: Screen;
  goToAuth(): void;
  goToMain(): void;
  goToSettings(): void;
  goBack(): void;
}

// Never persisted: every page load starts with the introduction.
export const useScreenStore = create<ScreenStore>()((set) => ({
  screen: "onboarding",
  goToAuth: () => set({ screen: "auth" }),
  goToMain: () => set({ screen: "main" }),
  goToSettings: () => set({ screen: "settings" }),
  goBack: () => set({ screen: "main" }),
}));
