#pragma once
// A trust's records of one kind as the documents read them: every column through the kind's
// column table (so each protected column is known as such), filtered by a condition of the
// caller's own. All of them run on a connection whose lock the caller holds; values are as
// stored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/record_columns.hpp"
#include "store/records.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// The trust's rows of kind R that also meet `condition` (the caller's own SQL text, such as
// " AND role = 'successor'"; never input), in insertion order, as stored; a row that cannot be
// read is passed over.
template <class R>
Result<std::vector<R>> read_by_trust_skipping(sqlite::Connection &conn, const std::string &trust_id,
                                              std::string_view condition = {}) {
  return sqlite::read_rows_skipping<R>(
      conn, select_sql<R>(" WHERE trust_id = ?1" + std::string(condition)), trust_id,
      [](const sqlite::Statement &row) -> std::optional<R> {
        auto record = read_row<R>(row);
        if (!record)
          return std::nullopt;
        return std::move(*record);
      });
}

// The first row of kind R of the trust that meets `condition`, as stored; nothing when the
// query fails, finds no row or cannot read it.
template <class R>
std::optional<R> first_by_trust(sqlite::Connection &conn, const std::string &trust_id,
                                std::string_view condition) {
  auto query =
      conn.prepare(select_sql<R>(" WHERE trust_id = ?1" + std::string(condition) + " LIMIT 1"));
  if (!query)
    return std::nullopt;
  query->bind(1, trust_id);
  auto found = query->step();
  if (!found || !*found)
    return std::nullopt;
  auto record = read_row<R>(*query);
  if (!record)
    return std::nullopt;
  return std::move(*record);
}

} // namespace vellacorde::store
