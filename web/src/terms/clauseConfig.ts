// A trust's clause configuration as the clause editor reads, builds and changes it.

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

export interface ClauseTemplate {
  id: string;
  name: string;
  category: string | null;
  default_terms: string;
  description?: string;
  required_fields?: string;
  type?: string;
}

export interface AmendmentClauseEntry {
  id: string;
  amendment_name: string;
  new_text: string;
  is_included_in_terms: boolean;
  [member: string]: unknown;
}

export const CLAUSE_TABS = [
  { id: "core", label: "Core" },
  { id: "trustee", label: "Trustee" },
  { id: "beneficiary", label: "Beneficiary" },
  { id: "distribution", label: "Distribution" },
  { id: "administrative", label: "Administrative" },
  { id: "special", label: "Special" },
  { id: "amendment", label: "Amendment Clauses" },
] as const;

/** The categories a default configuration is built from, in this order. */
const DEFAULT_CATEGORIES = ["core", "trustee", "beneficiary", "distribution", "administrative", "special"];

const REVOCABLE_TYPES = new Set(["living", "revocable"]);
const IRREVOCABLE_TYPES = new Set(["irrevocable", "testamentary", "charitable", "special_needs", "asset_protection"]);

/** The template ids a trust type leaves out of its terms. */
export function excludedClauseIds(trustType: string): Set<string> {
  if (REVOCABLE_TYPES.has(trustType)) return new Set(["irrevocability_statement"]);
  if (IRREVOCABLE_TYPES.has(trustType)) return new Set(["revocability_statement"]);
  return new Set(["revocability_statement", "irrevocability_statement"]);
}

/**
 * The configuration a trust without a stored one starts from: every template of the six
 * categories in category order, then template-list order; core clauses included unless the
 * trust type excludes them.
 */
export function buildDefaultClauseConfig(templates: readonly ClauseTemplate[], trustType: string): ClauseConfig[] {
  const excluded = excludedClauseIds(trustType || "living");
  const config: ClauseConfig[] = [];
  for (const category of DEFAULT_CATEGORIES) {
    for (const template of templates) {
      if (template.category !== category) continue;
      config.push({
        clause_id: template.id,
        category,
        is_included: category === "core" && !excluded.has(template.id),
        custom_text: null,
        order: config.length + 1,
      });
    }
  }
  return config;
}

export const VESTING_CLAUSE_ID = "age_based_vesting";
const VESTING_PLACEHOLDER = "{{VESTING_AGE}}";
const DEFAULT_VESTING_AGE = "25";

/** The vesting age a clause text states: 25 while the placeholder is still there. */
export function vestingAgeFromText(text: string): string {
  if (text.includes(VESTING_PLACEHOLDER)) return DEFAULT_VESTING_AGE;
  return /\d+/.exec(text)?.[0] ?? DEFAULT_VESTING_AGE;
}

export const VESTING_AGE_MESSAGE = "Vesting age must be a whole number from 18 to 99";

/** Whether the vesting-age field's text may go into the clause: empty (the default) or 18 to 99. */
export function isVestingAge(text: string): boolean {
  const t = text.trim();
  if (t === "") return true;
  if (!/^\d+$/.test(t)) return false;
  const age = Number(t);
  return age >= 18 && age <= 99;
}

/** The template's text with the age in place of every vesting-age placeholder. */
export function applyVestingAge(defaultTerms: string, age: string): string {
  const t = age.trim();
  return defaultTerms.split(VESTING_PLACEHOLDER).join(t === "" ? DEFAULT_VESTING_AGE : String(Number(t)));
}

/** Adds (at the end, with the next order) or removes a global amendment clause. */
export function withGlobalClause(config: readonly ClauseConfig[], templateId: string, include: boolean): ClauseConfig[] {
  if (!include) return config.filter((entry) => entry.clause_id !== templateId);
  if (config.some((entry) => entry.clause_id === templateId)) return [...config];
  return [
    ...config,
    { clause_id: templateId, category: "amendment", is_included: true, custom_text: null, order: config.length + 1 },
  ];
}

/** A reply that carries JSON text; a reply that is not valid JSON throws. */
export function parseJsonText(reply: unknown): unknown {
  return typeof reply === "string" ? JSON.parse(reply) : reply;
}

/** The stored configuration from its reply, or null when there is none to take. */
export function parseStoredConfig(reply: unknown): ClauseConfig[] | null {
  const outer = parseJsonText(reply) as { clauses?: unknown } | null;
  const list = parseJsonText(outer?.clauses);
  if (!Array.isArray(list)) throw new Error("The stored clause configuration is not a list");
  return list.length > 0 ? (list as ClauseConfig[]) : null;
}

/** The trust's amendment clauses from their reply (none for a null reply). */
export function parseAmendmentClauses(reply: unknown): AmendmentClauseEntry[] {
  const list = parseJsonText(reply);
  if (list === null || list === undefined) return [];
  if (!Array.isArray(list)) throw new Error("The amendment clause list is not a list");
  return list as AmendmentClauseEntry[];
}

export function isConfigEntry(entry: unknown): entry is ClauseConfig {
  return typeof entry === "object" && entry !== null && !Array.isArray(entry);
}

/** The ids of the clauses a configuration holds. */
export function clauseIds(config: readonly ClauseConfig[]): Set<string> {
  return new Set(config.filter(isConfigEntry).map((entry) => entry.clause_id));
}

/** The template list as the native half sends it. */
export function templateList(reply: unknown): ClauseTemplate[] {
  if (!Array.isArray(reply)) throw new Error("The template list is not a list");
  return reply as ClauseTemplate[];
}
