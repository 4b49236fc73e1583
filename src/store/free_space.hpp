#pragma once
// Keeping what a write replaced out of the database file: SQLite leaves deleted rows and
// overwritten cells in free space unless told otherwise.
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// Overwrites deleted content with zeros on this connection while it lives, then puts back the
// connection's earlier setting.
class SecureDeleteScope {
public:
  explicit SecureDeleteScope(sqlite::Connection &conn);
  SecureDeleteScope(const SecureDeleteScope &) = delete;
  SecureDeleteScope &operator=(const SecureDeleteScope &) = delete;
  ~SecureDeleteScope();

private:
  sqlite::Connection &conn_;
  bool was_on_ = false;
};

// Rebuilds the database file (VACUUM), so that no free page or freed cell keeps earlier
// content. Not inside a transaction.
Status erase_free_space(sqlite::Connection &conn);

} // namespace vellacorde::store
