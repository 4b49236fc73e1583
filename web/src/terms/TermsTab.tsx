// The terms tab of the trust page: its heading, the notarized flag and the terms panel.
import { useEffect, useState } from "react";
import { useAppStore } from "../core/appStore";
import { commands } from "../core/commands";
import type { Trust } from "../core/types";
import { CheckboxField } from "../shared/CheckboxField";
import { TrustDocumentPanel } from "./TrustDocumentPanel";

export interface TermsTabProps {
  trust: Trust;
  /** Called after the notarized flag was stored, so the page can re-read the trust. */
  onTrustChanged?: () => void;
  /** Receives the error text of a failed change, for the page's error banner. */
  onError?: (message: string) => void;
}

export function TermsTab({ trust, onTrustChanged, onError }: TermsTabProps) {
  const stored = trust.terms_notarized === true;
  // Shows the new state while it is being stored; the trust read afterwards confirms it.
  const [notarized, setNotarized] = useState(stored);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => setNotarized(stored), [stored]);

  const change = async (next: boolean) => {
    setNotarized(next);
    setError(null);
    try {
      await commands.updateTrustTermsNotarized(trust.id, next);
    } catch (failure) {
      setNotarized(stored);
      const message = String(failure);
      if (onError) onError(message);
      else setError(message);
      return;
    }
    if (onTrustChanged) onTrustChanged();
    else await useAppStore.getState().fetchTrust(trust.id);
  };

  return (
    <div className="space-y-4">
      <div className="flex flex-wrap items-center gap-3">
        <h2 className="text-xl font-semibold">Trust Document</h2>
        {stored && (
          <span className="rounded-full bg-green-100 px-3 py-1 text-sm font-medium text-green-800 dark:bg-green-900/40 dark:text-green-300">
            ✓ Notarized
          </span>
        )}
        <CheckboxField
          label="Mark as Notarized"
          checked={notarized}
          onChange={(checked) => void change(checked)}
          className="ml-auto flex items-center gap-2"
        />
      </div>
      {error && (
        <p role="alert" className="rounded-md bg-red-50 p-3 text-red-700 dark:bg-red-900/30 dark:text-red-300">
          {error}
        </p>
      )}
      <TrustDocumentPanel trustId={trust.id} knownTerms={trust.terms} />
    </div>
  );
}
