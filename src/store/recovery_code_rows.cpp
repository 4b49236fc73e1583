/*
 * Tracks recovery codes by hash, with the consumed column as the whole state: a code goes in at 0,
 * and both the count and the update match only rows still at 0.
 */
#include "store/recovery_code_rows.hpp"

namespace vellacorde::store {

Status delete_recovery_codes(sqlite::Connection &conn) {
  return conn.execute("DELETE FROM recovery_codes");
}

Status insert_recovery_code_hashes(sqlite::Connection &conn,
                                   const std::vector<std::string> &hashes) {
  ASSIGN_OR_RETURN(auto insert,
                   conn.prepare("INSERT INTO recovery_codes (hash, consumed) VALUES (?, 0)"));
  for (const auto &hash : hashes) {
    // One statement serves every hash, so it is reset before each new bind; SQLite refuses to bind
    // on a statement still being stepped.
    insert.reset();
    insert.bind(1, hash);
    RETURN_IF_ERROR(insert.run());
  }
  return {};
}

Result<std::int32_t> count_unused_recovery_codes(sqlite::Connection &conn,
                                                 const std::string &hash) {
  ASSIGN_OR_RETURN(
      auto query,
      conn.prepare("SELECT COUNT(*) FROM recovery_codes WHERE hash = ? AND consumed = 0"));
  query.bind(1, hash);
  return sqlite::query_one(query, [](sqlite::Statement &s) { return s.int32(0); });
}

Result<std::int64_t> consume_recovery_code(sqlite::Connection &conn, const std::string &hash) {
  ASSIGN_OR_RETURN(
      auto consume,
      conn.prepare("UPDATE recovery_codes SET consumed = 1 WHERE hash = ? AND consumed = 0"));
  consume.bind(1, hash);
  // Test and write are one statement, so a second call with the same hash changes no row and gives
  // 0.
  return consume.run();
}

} // namespace vellacorde::store
