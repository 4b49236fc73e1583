import { create } from "zustand";
import { createJSONStorage, persist, type StateStorage } from "zustand/middleware";

export interface SettingsState {
  /** Kept in the stored form only; the colour scheme follows the app store. */
  darkMode: boolean;
  autoSave: boolean;
  toggleAutoSave(): void;
}

export const SETTINGS_KEY = "vellacorde-settings";

// A refused write (storage full or disabled) keeps the change in memory instead of throwing
// out of the action that made it.
function settingsStorage(): StateStorage {
  const storage = localStorage;
  return {
    getItem: (name) => storage.getItem(name),
    setItem: (name, value) => {
      try {
        storage.setItem(name, value);
      } catch (error) {
        console.error("Failed to save settings:", error);
      }
    },
    removeItem: (name) => storage.removeItem(name),
  };
}

// Stored as {"state":{"darkMode":…,"autoSave":…},"version":0}; a stored text that cannot be
// read, or of another version, leaves the initial values in place.
export const useSettingsStore = create<SettingsState>()(
  persist(
    (set, get) => ({
      darkMode: false,
      autoSave: true,
      toggleAutoSave() {
        set({ autoSave: !get().autoSave });
      },
    }),
    {
      name: SETTINGS_KEY,
      version: 0,
      storage: createJSONStorage(settingsStorage),
      partialize: (state) => ({ darkMode: state.darkMode, autoSave: state.autoSave }),
      merge: (persisted, current) => {
        const stored = (persisted ?? {}) as Partial<SettingsState>;
        return {
          ...current,
          ...(typeof stored.darkMode === "boolean" ? { darkMode: stored.darkMode } : {}),
          ...(typeof stored.autoSave === "boolean" ? { autoSave: stored.autoSave } : {}),
        };
      },
    },
  ),
);
