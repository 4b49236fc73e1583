import type { Amendment, AmendmentClause, AmendmentSignature } from "../../src/core/amendmentTypes";

export function amendment(id: string, name: string, changes: Partial<Amendment> = {}): Amendment {
  return {
    id,
    trust_id: "trust-1",
    name,
    description: null,
    effective_date: null,
    status: "draft",
    created_at: "2026-03-01T10:00:00.000000+00:00",
    updated_at: null,
    ...changes,
  };
}

export function clause(id: string, text: string, included = false): AmendmentClause {
  return {
    id,
    amendment_id: "am-1",
    clause_id: "",
    action: "add",
    original_text: null,
    new_text: text,
    is_included_in_terms: included,
    created_at: "2026-03-01T10:00:00.000000+00:00",
  };
}

export function signature(id: string, name: string, changes: Partial<AmendmentSignature> = {}): AmendmentSignature {
  return {
    id,
    amendment_id: "am-1",
    signer_name: name,
    signer_type: "grantor",
    signed_date: "2026-03-01",
    notes: null,
    created_at: "2026-03-01T10:00:00.000000+00:00",
    ...changes,
  };
}

/** A clause as the terms list it: with its amendment's name. */
export function clauseForTerms(id: string, amendmentName: string, text: string, included = false) {
  return { ...clause(id, text, included), amendment_name: amendmentName };
}

/** The commands answer JSON text, which the command layer decodes. */
export function asJsonText(value: unknown): string {
  return JSON.stringify(value);
}
