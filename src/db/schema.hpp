#pragma once
#include <string_view>

namespace vellacorde::db {

// The base tables (trusts, their record tables and links, clause configurations, templates,
// audit log, settings, schema version, recovery codes), one batch of CREATE TABLE IF NOT EXISTS
// in creation order.
extern const std::string_view kSchemaScript;
// A column that older files may lack, and the statement that adds it.
struct ColumnAddition {
  std::string_view table;
  std::string_view column;
  std::string_view sql;
};
// The five column additions that older files may lack; each runs only where the column is
// missing.
extern const ColumnAddition kTolerantColumnAdditions[5];
// The amendment and terms-history tables (amendments, amendment_clauses, amendment_signatures,
// terms_versions), added by schema version 6.
extern const std::string_view kMigration6Script;
// Indexes on the trust_id column of the eight record tables, so that reading one trust's
// records does not scan every trust's. Created when missing at every open; they need no
// schema version of their own, and files that have them stay readable by older builds.
extern const std::string_view kTrustIdIndexScript;
// The indexes that keep every read of one trust, amendment, grantor or asset (and the newest
// records of the whole audit trail) from walking the rows of all trusts, added by schema
// version 11.
extern const std::string_view kMigration11Script;

} // namespace vellacorde::db
