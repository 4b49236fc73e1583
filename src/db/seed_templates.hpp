#pragma once
// The clause templates the application ships with, as the SQL that writes them:
// the seed of an empty table and the migrations that add rows older databases
// lack.
#include <string>
#include <vector>

namespace vellacorde::db {

// One INSERT of all 25 templates. A plain INSERT, so on a table that already
// holds any of the ids the whole statement is refused and nothing is added.
const std::string &seed_templates_sql();

// Migration 3: one INSERT OR IGNORE per template, for the asset-assignment and
// vesting templates that databases from before their introduction lack.
const std::vector<std::string> &migration3_statements();

// Migration 7: the per-person wording of "beneficiary_designation".
const std::string &migration7_sql();

// Migration 9: INSERT OR IGNORE of the insurance and other-asset templates (no
// state_variations column, which stays NULL).
const std::string &migration9_sql();

// Migration 10: "spendthrift_clause" is meant for special and asset-protection trusts; rows
// still holding the "all" of earlier seeds are narrowed, any other value is the user's.
const std::string &migration10_sql();

} // namespace vellacorde::db
