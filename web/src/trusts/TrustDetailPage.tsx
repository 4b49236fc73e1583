// Placeholder until this screen is built. It draws its own frame.
import { AppLayout } from "../app/AppLayout";

export function TrustDetailPage() {
  return <AppLayout title="Trust">TrustDetailPage</AppLayout>;
}
