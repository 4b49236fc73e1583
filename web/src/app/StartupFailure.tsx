import { useEffect, useRef, useState } from "react";

/** Shown when the start-up reading of the lock state failed; retrying reads it again. */
export function StartupFailure({ message, onRetry }: { message: string; onRetry: () => Promise<void> | void }) {
  const [busy, setBusy] = useState(false);
  const retry = useRef<HTMLButtonElement>(null);
  useEffect(() => retry.current?.focus(), []);

  return (
    <div className="flex min-h-screen items-center justify-center bg-gradient-to-br from-slate-900 to-slate-700 p-4">
      <div role="alert" className="w-full max-w-md rounded-xl bg-white p-8 shadow-2xl">
        <h1 className="mb-2 text-xl font-bold text-gray-900">Vellacorde could not start</h1>
        <p className="mb-4 text-gray-600">The security settings could not be read.</p>
        <p className="mb-6 rounded-md border border-red-200 bg-red-50 p-3 text-sm break-words text-red-700">
          {message}
        </p>
        <button
          ref={retry}
          type="button"
          disabled={busy}
          onClick={async () => {
            setBusy(true);
            try {
              await onRetry();
            } finally {
              setBusy(false);
            }
          }}
          className="w-full rounded-md bg-blue-600 px-4 py-2 font-medium text-white hover:bg-blue-700 disabled:opacity-50"
        >
          Retry
        </button>
      </div>
    </div>
  );
}
