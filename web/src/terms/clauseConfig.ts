// A trust's clause configuration as the clause editor reads, builds and changes it.
import type { ClauseConfig, ClauseTemplate } from "../core/termsTypes";

export type { AmendmentClauseEntry } from "../core/amendmentTypes";
export type { ClauseConfig, ClauseTemplate } from "../core/termsTypes";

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
export function withGlobalClause(
  config: readonly ClauseConfig[],
  templateId: string,
  include: boolean,
): ClauseConfig[] {
  if (!include) return config.filter((entry) => entry.clause_id !== templateId);
  if (config.some((entry) => entry.clause_id === templateId)) return [...config];
  return [
    ...config,
    { clause_id: templateId, category: "amendment", is_included: true, custom_text: null, order: config.length + 1 },
  ];
}

export function isConfigEntry(entry: unknown): entry is ClauseConfig {
  return typeof entry === "object" && entry !== null && !Array.isArray(entry);
}

/** The ids of the clauses a configuration holds. */
export function clauseIds(config: readonly ClauseConfig[]): Set<string> {
  return new Set(config.filter(isConfigEntry).map((entry) => entry.clause_id));
}
