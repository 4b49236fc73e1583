import { passphraseRequirements, passphraseStrength } from "./passphrase";

const TEXT_COLORS = {
  1: "text-red-600 dark:text-red-400",
  2: "text-yellow-700 dark:text-yellow-400",
  3: "text-green-700 dark:text-green-400",
} as const;

/** Three bars and a word; nothing while the field is empty. */
export function StrengthMeter({ passphrase }: { passphrase: string }) {
  const strength = passphraseStrength(passphrase);
  if (!strength) return null;
  return (
    <div className="mt-2">
      <div aria-hidden="true" className="flex gap-1">
        {([1, 2, 3] as const).map((bar) => (
          <div
            key={bar}
            className={`h-1.5 flex-1 rounded-full ${
              strength.level >= bar ? strength.color : "bg-gray-200 dark:bg-slate-600"
            }`}
          />
        ))}
      </div>
      <p className={`mt-1 text-xs font-medium ${TEXT_COLORS[strength.level]}`}>{strength.label}</p>
    </div>
  );
}

function Requirement({ met, children }: { met: boolean; children: string }) {
  return (
    <li className="flex items-center gap-2">
      <span
        role="img"
        aria-label={met ? "Met" : "Not met"}
        className={met ? "text-green-700 dark:text-green-400" : "text-gray-500 dark:text-gray-400"}
      >
        {met ? "✓" : "✗"}
      </span>
      <span className={met ? "text-gray-800 dark:text-gray-200" : "text-gray-500 dark:text-gray-400"}>{children}</span>
    </li>
  );
}

/** The rules a new passphrase must keep, each ticked off as it is met. */
export function PassphraseRequirements({ passphrase, confirmation }: { passphrase: string; confirmation: string }) {
  const met = passphraseRequirements(passphrase);
  const matches = passphrase !== "" && passphrase === confirmation;
  return (
    <div className="rounded-lg bg-gray-50 p-3 text-sm dark:bg-slate-700/50">
      <p className="mb-2 font-medium text-gray-700 dark:text-gray-300">Requirements:</p>
      <ul className="space-y-1">
        <Requirement met={met.length}>At least 8 characters</Requirement>
        <Requirement met={met.number}>Include a number</Requirement>
        <Requirement met={met.symbol}>Include a symbol</Requirement>
        <Requirement met={matches}>Passphrases match</Requirement>
      </ul>
    </div>
  );
}
