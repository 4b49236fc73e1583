// Placeholder until the terms tab frame is built: heading, notarized flag and the panel.
import type { Trust } from "../app/types";
import { TrustDocumentPanel } from "./TrustDocumentPanel";

export interface TermsTabProps {
  trust: Trust;
  /** Called after the notarized flag was stored, so the page can re-read the trust. */
  onTrustChanged?: () => void;
}

export function TermsTab({ trust }: TermsTabProps) {
  return <TrustDocumentPanel trustId={trust.id} />;
}
