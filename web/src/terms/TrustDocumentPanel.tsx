// Placeholder until the terms panel is built.
export interface TrustDocumentPanelProps {
  trustId: string;
  showSections?: { documentEditor?: boolean; exportButtons?: boolean };
}

export function TrustDocumentPanel({ trustId }: TrustDocumentPanelProps) {
  return <p className="text-gray-500">Terms of {trustId}</p>;
}
