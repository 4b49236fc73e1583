import { useSettingsStore } from "../core/settingsStore";
import { Card, SwitchRow } from "./parts";

export function PreferencesCard() {
  const autoSave = useSettingsStore((s) => s.autoSave);
  const toggleAutoSave = useSettingsStore((s) => s.toggleAutoSave);
  return (
    <Card title="App Preferences">
      <SwitchRow
        label="Auto-save"
        description="Automatically save changes"
        checked={autoSave}
        onToggle={toggleAutoSave}
      />
    </Card>
  );
}
