import { render } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { initialAppState, useAppStore, type AppState } from "../../src/core/appStore";
import { useSettingsStore } from "../../src/core/settingsStore";
import { SettingsPage } from "../../src/settings/SettingsPage";

/** Draws the settings page over the given app state (unlocked, a passphrase set by default). */
export function renderSettings(state: Partial<AppState> = {}) {
  useAppStore.setState({
    ...initialAppState,
    isInitialized: true,
    hasPassphrase: true,
    isLocked: false,
    ...state,
  });
  useSettingsStore.setState({ darkMode: false, autoSave: true });
  return render(
    <MemoryRouter initialEntries={["/settings"]}>
      <SettingsPage />
    </MemoryRouter>,
  );
}
