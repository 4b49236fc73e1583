#include "store/recovery_code_rows.hpp"

namespace vellacorde::store {

Status delete_recovery_codes(sqlite::Connection &conn) {
  return conn.execute("DELETE FROM recovery_codes");
}

Status insert_recovery_code_hashes(sqlite::Connection &conn,
                                   const std::vector<std::string> &hashes) {
  auto insert = conn.prepare("INSERT INTO recovery_codes (hash, consumed) VALUES (?, 0)");
  if (!insert)
    return fail(insert.error());
  for (const auto &hash : hashes) {
    insert->reset();
    insert->bind(1, hash);
    if (auto done = insert->run(); !done)
      return fail(done.error());
  }
  return {};
}

Result<std::int32_t> count_unused_recovery_codes(sqlite::Connection &conn,
                                                 const std::string &hash) {
  auto query = conn.prepare("SELECT COUNT(*) FROM recovery_codes WHERE hash = ? AND consumed = 0");
  if (!query)
    return fail(query.error());
  query->bind(1, hash);
  return sqlite::query_one(*query, [](sqlite::Statement &s) { return s.int32(0); });
}

Result<std::int64_t> consume_recovery_code(sqlite::Connection &conn, const std::string &hash) {
  auto consume =
      conn.prepare("UPDATE recovery_codes SET consumed = 1 WHERE hash = ? AND consumed = 0");
  if (!consume)
    return fail(consume.error());
  consume->bind(1, hash);
  return consume->run();
}

} // namespace vellacorde::store
