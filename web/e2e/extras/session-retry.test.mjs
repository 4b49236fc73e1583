// The rig's retry of a session start, forced: tests/shell/e2e_session_retry.sh runs this suite
// with E2E_FORCE_SESSION_TIMEOUT=1, so that its first session start is given up and the app is
// driven through a fresh driver of the rig's own. The suite must still end when its step does.
import { journey } from "../lib/journey.mjs";

journey("session retry", (step) => {
  step("the retried session drives the window", async (app) => {
    await app.find("heading", "Secure Your Vellacorde", { timeout: 20000 });
  });
});
