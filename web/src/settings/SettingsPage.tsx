// Placeholder until this screen is built. It draws its own frame.
import { AppLayout } from "../app/AppLayout";

export function SettingsPage() {
  return <AppLayout title="Settings">SettingsPage</AppLayout>;
}
