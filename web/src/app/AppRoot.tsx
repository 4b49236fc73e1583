import { useEffect, useState } from "react";
import { BrowserRouter } from "react-router";
import { KeyMoveScreen } from "../security/KeyMoveScreen";
import { LockScreen } from "../security/LockScreen";
import { PassphraseSetup } from "../security/PassphraseSetup";
import { RecoveryFlow } from "../security/RecoveryFlow";
import { useAppStore } from "../core/appStore";
import { showsLockScreen } from "../core/stores/sessionSlice";
import { AppRoutes } from "./AppRoutes";
import { InactivityLock } from "./InactivityLock";
import { StartupFailure } from "./StartupFailure";

export function AppRoot() {
  const isInitialized = useAppStore((s) => s.isInitialized);
  const initError = useAppStore((s) => s.initError);
  const hasPassphrase = useAppStore((s) => s.hasPassphrase);
  const isLocked = useAppStore((s) => s.isLocked);
  const appLockEnabled = useAppStore((s) => s.appLockEnabled);
  const keyMissing = useAppStore((s) => s.keyMissing);
  const keyMovePending = useAppStore((s) => s.keyMovePending);
  const isDarkMode = useAppStore((s) => s.isDarkMode);
  const initSecurity = useAppStore((s) => s.initSecurity);

  // Where the recovery flow was opened from, while it is open.
  const [recoveryFrom, setRecoveryFrom] = useState<"lock" | "keyMove" | null>(null);
  const [setupOpen, setSetupOpen] = useState(false);

  InactivityLock();

  useEffect(() => {
    void initSecurity();
  }, [initSecurity]);

  // The setup is offered only after a successful reading found no passphrase: a failed
  // reading must never lead to a new passphrase over data encrypted under an existing one.
  const setupNeeded = isInitialized && initError === null && !hasPassphrase;
  useEffect(() => {
    if (setupNeeded) setSetupOpen(true);
  }, [setupNeeded]);

  if (recoveryFrom !== null) {
    return (
      <RecoveryFlow
        onComplete={() => setRecoveryFrom(null)}
        onCancel={() => setRecoveryFrom(null)}
        backLabel={recoveryFrom === "keyMove" ? "Back to Stronger Protection" : undefined}
      />
    );
  }
  if (!isInitialized) {
    return (
      <div className="flex min-h-screen items-center justify-center bg-slate-900 text-white" role="status">
        Loading...
      </div>
    );
  }
  if (initError !== null) return <StartupFailure message={initError} onRetry={() => void initSecurity()} />;
  // Also on the very draw that finds no passphrase, before the flag is set: the routes must
  // not appear (and read data) for a frame first.
  if (setupOpen || setupNeeded) return <PassphraseSetup onComplete={() => setSetupOpen(false)} />;
  // With the app lock off only a missing key locks: the Lock button then leaves the routes.
  if (showsLockScreen({ isLocked, hasPassphrase, appLockEnabled, keyMissing })) {
    return <LockScreen onUnlock={() => undefined} onForgotPassphrase={() => setRecoveryFrom("lock")} />;
  }
  // Asked before the app opens; "Not now" opens it as before.
  if (keyMovePending) return <KeyMoveScreen onForgotPassphrase={() => setRecoveryFrom("keyMove")} />;
  return (
    <div className={`min-h-screen${isDarkMode ? " dark" : ""}`}>
      <BrowserRouter>
        <AppRoutes />
      </BrowserRouter>
    </div>
  );
}
