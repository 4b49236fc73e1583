/*
 * Switches SQLite's secure_delete on for the life of a scope, and rebuilds the database file on
 * request.
 */
#include "store/free_space.hpp"

#include "support/best_effort.hpp"

namespace vellacorde::store {

SecureDeleteScope::SecureDeleteScope(sqlite::Connection &conn) : conn_(conn) {
  // If the setting cannot be read, was_on_ stays false, so it is switched on here and off by the
  // destructor.
  if (auto query = conn.prepare("PRAGMA secure_delete"); query) {
    if (auto row = query->step(); row && *row) {
      if (auto value = query->int64(0))
        was_on_ = *value != 0;
    }
  }
  if (!was_on_)
    support::best_effort(conn.execute("PRAGMA secure_delete = ON"), "Switching secure delete on");
}

SecureDeleteScope::~SecureDeleteScope() {
  if (!was_on_)
    support::best_effort(conn_.execute("PRAGMA secure_delete = OFF"),
                         "Switching secure delete off");
}

Status erase_free_space(sqlite::Connection &conn) { return conn.execute("VACUUM"); }

} // namespace vellacorde::store
