import type { ClauseTemplate } from "../../src/core/termsTypes";

/** A template as get_templates lists it, every member present. */
export function template(id: string, name: string, category: string | null, defaultTerms: string): ClauseTemplate {
  return { id, name, description: "", type: "living", default_terms: defaultTerms, required_fields: "", category };
}
