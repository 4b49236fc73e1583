// Amendment records as the amendment commands write them (members in the native column
// tables' order; a test holds them to those tables).
import * as z from "zod/mini";
import { flag, optText, text } from "./columnKinds";

export type SignerType = "grantor" | "witness" | "notary";

export const amendmentSchema = z.object({
  id: text,
  trust_id: text,
  name: text,
  description: optText,
  effective_date: optText,
  status: text,
  created_at: text,
  updated_at: optText,
});

export const amendmentClauseSchema = z.object({
  id: text,
  amendment_id: text,
  clause_id: optText,
  action: text,
  original_text: optText,
  new_text: text,
  is_included_in_terms: flag,
  created_at: text,
});

export const amendmentSignatureSchema = z.object({
  id: text,
  amendment_id: text,
  signer_name: text,
  signer_type: text,
  signed_date: text,
  notes: optText,
  created_at: text,
});

export const amendmentDetailSchema = z.object({
  amendment: amendmentSchema,
  clauses: z.array(amendmentClauseSchema),
  signatures: z.array(amendmentSignatureSchema),
});

/** A clause of one of the trust's amendments, as the terms list them: with its amendment's name. */
export const amendmentClauseEntrySchema = z.extend(amendmentClauseSchema, { amendment_name: text });

export type Amendment = z.infer<typeof amendmentSchema>;
export type AmendmentClause = z.infer<typeof amendmentClauseSchema>;
export type AmendmentSignature = z.infer<typeof amendmentSignatureSchema>;
export type AmendmentDetail = z.infer<typeof amendmentDetailSchema>;
export type AmendmentClauseEntry = z.infer<typeof amendmentClauseEntrySchema>;
