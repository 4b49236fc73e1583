#pragma once
#include <string_view>

namespace vellacorde::db {

// Tables 1-18, one batch of CREATE TABLE IF NOT EXISTS in creation order.
extern const std::string_view kSchemaScript;
// The five column additions that older files may lack; "duplicate column name" is expected.
extern const std::string_view kTolerantColumnAdditions[5];
// Tables 19-22 (amendments, amendment_clauses, amendment_signatures, terms_versions).
extern const std::string_view kMigration6Script;
// Indexes on the trust_id column of the eight record tables, so that reading one trust's
// records does not scan every trust's. Created when missing at every open; they need no
// schema version of their own, and files that have them stay readable by older builds.
extern const std::string_view kTrustIdIndexScript;

}  // namespace vellacorde::db
