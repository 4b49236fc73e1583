/** The box that counts a running lock-out down. */
export function LockoutCountdown({ time }: { time: string }) {
  return (
    // A timer, not a live region: the error box has announced the lock-out once, and the
    // digits change every second.
    <div
      role="timer"
      className="mb-4 rounded-lg border border-red-200 bg-red-50 p-4 text-center text-red-700 dark:border-red-800 dark:bg-red-900/30 dark:text-red-300"
    >
      <p className="font-semibold">Too many failed attempts</p>
      <p className="my-2 font-mono text-4xl font-bold">{time}</p>
      <p className="text-sm">Try again in</p>
    </div>
  );
}
