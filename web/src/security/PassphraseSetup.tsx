// Placeholder until this screen is built.
export function PassphraseSetup({ onComplete }: { onComplete: () => void }) {
  return <button type="button" onClick={onComplete}>Secure Your Vellacorde</button>;
}
