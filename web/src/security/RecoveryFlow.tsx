// Placeholder until this screen is built.
export function RecoveryFlow({ onCancel }: { onComplete: () => void; onCancel: () => void }) {
  return <button type="button" onClick={onCancel}>Recover Access</button>;
}
