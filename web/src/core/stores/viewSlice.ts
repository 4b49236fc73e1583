import type { StateCreator } from "zustand";
import type { AppState } from "../appStore";

/** What the frame shows regardless of data: busy flag, sidebar width, colour scheme. */
export interface ViewSlice {
  /** A store action is running; the dashboard and trust list show "Loading..." meanwhile. */
  isLoading: boolean;
  sidebarCollapsed: boolean;
  /** Not persisted, so every start is light. */
  isDarkMode: boolean;
  toggleSidebar(): void;
  toggleDarkMode(): void;
}

export const initialViewState = {
  isLoading: false,
  sidebarCollapsed: false,
  isDarkMode: false,
};

export const createViewSlice: StateCreator<AppState, [], [], ViewSlice> = (set, get) => ({
  ...initialViewState,
  toggleSidebar() {
    set({ sidebarCollapsed: !get().sidebarCollapsed });
  },
  toggleDarkMode() {
    set({ isDarkMode: !get().isDarkMode });
  },
});

/** Runs a store action with isLoading on for its duration. */
export async function whileLoading<T>(set: (partial: Partial<AppState>) => void, work: () => Promise<T>): Promise<T> {
  set({ isLoading: true });
  try {
    return await work();
  } finally {
    set({ isLoading: false });
  }
}
