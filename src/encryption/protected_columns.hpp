#pragma once
// Every stored protected value: the protected columns of the party and asset tables and of
// grantor snapshots, and the tax id inside each trust's settings. Re-encryption, the one-time
// migration and the reset's key check all walk this one list.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

struct ProtectedTable {
  std::string_view table;
  std::vector<std::string_view> columns;
};

// The tables with protected columns, from the record kinds' column tables, in the order they
// are walked; the tax ids come after them.
const std::vector<ProtectedTable> &reencrypted_columns();

// Where a value lives, for error texts.
struct ValueSite {
  std::string_view table;
  std::string_view column; // "tax_id" for a trust's tax id
  std::string_view id;
};

// Given one stored text value (never null), answers its replacement, nullopt to leave it, or
// an error that ends the walk.
using ValueRewrite =
    std::function<Result<std::optional<std::string>>(const ValueSite &, const std::string &value)>;

// Reads each table's rows into memory first, then writes one UPDATE per row naming only the
// replaced columns. The caller holds the connection lock (and any transaction). Stops at the
// first failing step with its error text; values that are not text are left alone.
Status rewrite_protected_values(sqlite::Connection &conn, const ValueRewrite &rewrite);

// Hands each stored protected text value (never null), in the same order as the rewrite walk,
// to `visit` until it answers false; rows are read only as far as needed. The caller holds
// the connection lock.
using ValueVisit = std::function<bool(const std::string &value)>;
Status visit_protected_values(sqlite::Connection &conn, const ValueVisit &visit);

} // namespace vellacorde::encryption
