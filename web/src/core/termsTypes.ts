// Clause templates, a trust's clause configuration and its terms versions as the terms commands write them.
import * as z from "zod/mini";
import { integer, optText, text } from "./columnKinds";

/** One template as get_templates lists it (members in the native column table's order). */
export const clauseTemplateSchema = z.object({
  id: text,
  name: text,
  description: text,
  type: text,
  default_terms: text,
  required_fields: text,
  category: optText,
});

export type ClauseTemplate = z.infer<typeof clauseTemplateSchema>;

export interface ClauseConfig {
  clause_id: string;
  category: string;
  is_included: boolean;
  /** The trust's own wording; null: the template's text. */
  custom_text: string | null;
  order: number;
  /** Members a stored entry had beyond these are written back unchanged. */
  [member: string]: unknown;
}

/**
 * A stored entry, kept exactly as stored: the native half reads configurations leniently, so
 * an entry may lack members or not be an object at all. The editor passes over entries that
 * are not objects and writes every entry back unchanged, so none is refused here.
 */
export const storedClauseEntry = z.custom<ClauseConfig>();

/** A stored, numbered copy of a trust's terms text. */
export const termsVersionSchema = z.object({
  id: text,
  trust_id: text,
  version_number: integer,
  terms_text: text,
  generated_from_amendment_id: optText,
  created_at: text,
});

export type TermsVersion = z.infer<typeof termsVersionSchema>;
