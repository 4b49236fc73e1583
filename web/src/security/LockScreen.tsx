// Placeholder until this screen is built.
export function LockScreen({ onForgotPassphrase }: { onUnlock?: () => void; onForgotPassphrase: () => void }) {
  return <button type="button" onClick={onForgotPassphrase}>Vellacorde Locked</button>;
}
