// The placeholders the terms engine fills, with what each means and which clause templates
// use it. The help dialog lists them; the clause editor describes a clause's placeholders.

export type VariableCategory =
  "grantor" | "trustee" | "beneficiary" | "trust" | "distribution" | "administrative" | "special";

export interface VariableEntry {
  name: string;
  description: string;
  category: VariableCategory;
  /** Ids of the clause templates that use the placeholder. */
  clauses: readonly string[];
}

const ASSET_ASSIGNMENT_CLAUSES = [
  "asset_assignment_real_estate",
  "asset_assignment_bank_account",
  "asset_assignment_investment",
  "asset_assignment_vehicle",
  "asset_assignment_personal_property",
  "asset_assignment_business",
] as const;

const REVOCABILITY_CLAUSES = ["revocability_statement", "irrevocability_statement"] as const;

function entry(
  name: string,
  category: VariableCategory,
  description: string,
  clauses: readonly string[],
): VariableEntry {
  return { name, category, description, clauses };
}

/** Every placeholder, in catalogue order. */
export const VARIABLE_CATALOGUE: readonly VariableEntry[] = [
  entry("GRANTOR_NAME", "grantor", "Full name(s) of the grantor(s), comma-separated if multiple", [
    "trust_declaration",
    "grantor_identification",
    ...ASSET_ASSIGNMENT_CLAUSES,
  ]),
  entry("GRANTOR_VERSION_NAME", "grantor", "Name from the most recent grantor version snapshot", ["trust_declaration"]),
  entry("GRANTOR_ADDRESS", "grantor", "Street address of the first grantor", ["grantor_identification"]),
  entry("GRANTOR_CITY", "grantor", "City of the first grantor", ["grantor_identification"]),
  entry("GRANTOR_STATE", "grantor", "State of the first grantor", ["grantor_identification"]),
  entry("GRANTOR_ZIP", "grantor", "ZIP code of the first grantor", ["grantor_identification"]),
  entry("GRANTOR_EMAIL", "grantor", "Email address of the first grantor", ["grantor_identification"]),
  entry("TRUSTEE_NAME", "trustee", "Name of the primary trustee", ["trustee_appointment", ...ASSET_ASSIGNMENT_CLAUSES]),
  entry("TRUSTEE_ADDRESS", "trustee", "Address of the primary trustee", ["trustee_appointment"]),
  entry("TRUSTEE_CITY", "trustee", "City of the primary trustee", ["trustee_appointment"]),
  entry("TRUSTEE_STATE", "trustee", "State of the primary trustee", ["trustee_appointment"]),
  entry("TRUSTEE_ZIP", "trustee", "ZIP code of the primary trustee", ["trustee_appointment"]),
  entry("TRUSTEE_EMAIL", "trustee", "Email address of the primary trustee", ["trustee_appointment"]),
  entry("TRUSTEE_PHONE", "trustee", "Phone number of the primary trustee", ["trustee_appointment"]),
  entry("SUCCESSOR_TRUSTEE_NAME", "trustee", "Name of the successor trustee", ["successor_trustee"]),
  entry("CO_TRUSTEE_NAMES", "trustee", "Comma-separated names of co-trustees", ["trustee_appointment"]),
  entry(
    "BENEFICIARY_DETAILS",
    "beneficiary",
    "Per-person sentences listing each primary beneficiary and their percentage share",
    ["beneficiary_designation"],
  ),
  entry("BENEFICIARY_NAME", "beneficiary", "Comma-separated names of primary beneficiaries", [
    "beneficiary_designation",
  ]),
  entry("BENEFICIARY_RELATIONSHIP", "beneficiary", "Relationship of the first primary beneficiary", [
    "beneficiary_designation",
  ]),
  entry("BENEFICIARY_ADDRESS", "beneficiary", "Address of the first primary beneficiary", ["beneficiary_designation"]),
  entry("BENEFICIARY_CITY", "beneficiary", "City of the first primary beneficiary", ["beneficiary_designation"]),
  entry("BENEFICIARY_STATE", "beneficiary", "State of the first primary beneficiary", ["beneficiary_designation"]),
  entry("BENEFICIARY_ZIP", "beneficiary", "ZIP code of the first primary beneficiary", ["beneficiary_designation"]),
  entry("BENEFICIARY_PERCENTAGE", "beneficiary", "Combined distribution percentage for all primary beneficiaries", [
    "beneficiary_designation",
  ]),
  entry(
    "BENEFICIARY_LIST",
    "beneficiary",
    "Comma-separated names of all beneficiaries (for contingent/remainder clauses)",
    ["contingent_beneficiary"],
  ),
  entry(
    "PRIMARY_OR_CONTINGENT",
    "beneficiary",
    'Either "Primary" or "Contingent" depending on beneficiary designation type',
    ["beneficiary_designation", "contingent_beneficiary"],
  ),
  entry("TRUST_NAME", "trust", "Full name of the trust", [
    "trust_declaration",
    ...ASSET_ASSIGNMENT_CLAUSES,
    "age_based_vesting",
  ]),
  entry("TRUST_TYPE", "trust", "Type of trust (revocable, irrevocable, etc.)", [
    "trust_declaration",
    ...REVOCABILITY_CLAUSES,
  ]),
  entry("TRUST_STATE", "trust", "State where the trust is established", ["governing_law"]),
  entry("GOVERNING_STATE", "trust", "State whose laws govern the trust", [
    "governing_law",
    "successor_trustee",
    "trustee_compensation",
  ]),
  entry("EFFECTIVE_DATE", "trust", "Date the trust becomes effective", [
    "trust_declaration",
    "trust_effective_date",
    ...ASSET_ASSIGNMENT_CLAUSES,
  ]),
  entry("ESTABLISHED_DATE", "trust", "Date the trust was established", ["trust_effective_date"]),
  entry(
    "REVOCABILITY_STATEMENT",
    "trust",
    "Text indicating whether the trust is revocable or irrevocable",
    REVOCABILITY_CLAUSES,
  ),
  entry(
    "REVOCABILITY_LANGUAGE",
    "trust",
    "Language about whether the grantor retains revocation power",
    REVOCABILITY_CLAUSES,
  ),
  entry("REVOCABILITY_POWER", "trust", "Description of the grantor's power to amend or revoke", REVOCABILITY_CLAUSES),
  entry("DISTRIBUTION_STANDARD", "distribution", "Standard for distributions (e.g., HEMS, sole discretion)", [
    "distribution_standard",
  ]),
  entry(
    "REMAINDER_DISTRIBUTION",
    "distribution",
    "Instructions for distributing remaining trust property upon termination",
    ["trust_termination"],
  ),
  entry("VESTING_AGE", "distribution", "Age at which a beneficiary becomes fully vested in their share", [
    "age_based_vesting",
  ]),
  entry("SPENDTHRIFT_EXCEPTIONS", "special", "Exceptions to the spendthrift protection clause", ["spendthrift_clause"]),
  entry("TRUST_PROTECTOR_NAME", "administrative", "Name of the trust protector", ["trustee_powers"]),
  entry("TRUST_PROTECTOR_POWERS", "administrative", "Powers granted to the trust protector", ["trustee_powers"]),
  entry("BOND_STATEMENT", "administrative", "Statement about whether a bond is required for the trustee", [
    "trustee_bond",
  ]),
  entry("SPECIAL_NEEDS_BENEFICIARY", "administrative", "Special needs trust distribution language", [
    "distribution_standard",
  ]),
  entry("CHARITABLE_BENEFICIARY", "administrative", "Charitable remainder trust distribution language", [
    "distribution_standard",
  ]),
  entry("TOTAL_ASSET_VALUE", "administrative", "Total value of all trust assets in dollars", ASSET_ASSIGNMENT_CLAUSES),
  entry(
    "ASSET_ALLOCATION",
    "administrative",
    "Description of how assets are allocated to beneficiaries",
    ASSET_ASSIGNMENT_CLAUSES,
  ),
];

const BY_NAME = new Map(VARIABLE_CATALOGUE.map((e) => [e.name, e]));

/** The description shown for a placeholder name; names outside the catalogue have none. */
export function variableDescription(name: string): string {
  return BY_NAME.get(name)?.description ?? "(no description)";
}

/** Category labels, in the order the help dialog shows its groups. */
export const VARIABLE_CATEGORIES: readonly { category: VariableCategory; label: string }[] = [
  { category: "beneficiary", label: "Beneficiary" },
  { category: "grantor", label: "Grantor" },
  { category: "trustee", label: "Trustee" },
  { category: "trust", label: "Trust" },
  { category: "distribution", label: "Distribution" },
  { category: "administrative", label: "Administrative" },
  { category: "special", label: "Special" },
];

export interface VariableGroup {
  category: VariableCategory;
  label: string;
  entries: VariableEntry[];
}

/**
 * The entries matching a search text, grouped by category in label order, each group in
 * catalogue order; groups without a match are left out. The text is matched as typed
 * (only lower-cased), so a leading blank is part of what is searched for.
 */
export function searchVariables(search: string): VariableGroup[] {
  const needle = search.toLowerCase();
  const all = search.trim() === "";
  const matches = VARIABLE_CATALOGUE.filter(
    (e) => all || e.name.toLowerCase().includes(needle) || e.description.toLowerCase().includes(needle),
  );
  return VARIABLE_CATEGORIES.map(({ category, label }) => ({
    category,
    label,
    entries: matches.filter((e) => e.category === category),
  })).filter((group) => group.entries.length > 0);
}

/** "1 clause", "8 clauses". */
export function clauseCountText(count: number): string {
  return `${count} clause${count === 1 ? "" : "s"}`;
}

/** "{{NAME}}". */
export function placeholder(name: string): string {
  return `{{${name}}}`;
}

/** A placeholder: "{{", one or more letters, digits or underscores, "}}". */
export const PLACEHOLDER_PATTERN = /\{\{([\p{L}\p{Nd}_]+)\}\}/gu;

/** The placeholder names of a text, in order of occurrence, repeats kept. */
export function placeholderNames(text: string): string[] {
  return [...text.matchAll(PLACEHOLDER_PATTERN)].map((m) => m[1]);
}
