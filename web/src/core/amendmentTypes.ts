// Amendment records as the amendment commands write them.

export type SignerType = "grantor" | "witness" | "notary";

export interface Amendment {
  id: string;
  trust_id: string;
  name: string;
  description: string | null;
  effective_date: string | null;
  status: string;
  created_at: string;
  updated_at: string | null;
}

export interface AmendmentClause {
  id: string;
  amendment_id: string;
  clause_id: string | null;
  action: string;
  original_text: string | null;
  new_text: string;
  is_included_in_terms: boolean;
  created_at: string;
}

export interface AmendmentSignature {
  id: string;
  amendment_id: string;
  signer_name: string;
  signer_type: string;
  signed_date: string;
  notes: string | null;
  created_at: string;
}

export interface AmendmentDetail {
  amendment: Amendment;
  clauses: AmendmentClause[];
  signatures: AmendmentSignature[];
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The list reply is JSON text holding an array; anything else is a failed load. */
export function parseAmendmentList(reply: unknown): Amendment[] {
  const parsed: unknown = JSON.parse(String(reply));
  if (!Array.isArray(parsed)) throw new Error("The amendment list is not a JSON array");
  return parsed as Amendment[];
}

/** The detail reply is JSON text holding {amendment, clauses, signatures}; anything else is a failed load. */
export function parseAmendmentDetail(reply: unknown): AmendmentDetail {
  const parsed: unknown = JSON.parse(String(reply));
  if (!isObject(parsed) || !isObject(parsed.amendment)) {
    throw new Error("The amendment detail holds no amendment");
  }
  return {
    amendment: parsed.amendment as unknown as Amendment,
    clauses: Array.isArray(parsed.clauses) ? (parsed.clauses as AmendmentClause[]) : [],
    signatures: Array.isArray(parsed.signatures) ? (parsed.signatures as AmendmentSignature[]) : [],
  };
}
