/*
 * Replaces a passphrase-derived data key with a wrapped one by running the steps of an ordinary
 * passphrase change.
 */
#include "encryption/key_move.hpp"

#include "encryption/data_key_wrap.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/passphrase_change.hpp"
#include "support/log.hpp"

namespace vellacorde::encryption {
namespace {

constexpr const char *kTarget = "vellacorde_lib::encryption";

} // namespace

bool holds_older_form(const Session &session) {
  // With no verifier held the answer is false.
  auto verifier = held_verifier(session);
  return verifier && is_older_verifier(*verifier);
}

Status move_to_wrapped_key(sqlite::Connection &conn, Session &session, std::string_view passphrase,
                           const DataKey &old_key) {
  // Prepared before the transaction opens, so a failure here has touched nothing in the database.
  ASSIGN_OR_RETURN(auto change, make_new_passphrase(passphrase));
  ASSIGN_OR_RETURN(auto transaction, begin_passphrase_change(conn));
  RETURN_IF_ERROR(commit_new_passphrase(conn, session, transaction, change, &old_key));
  log::info(kTarget, "The data key is now kept wrapped under the passphrase");
  return {};
}

} // namespace vellacorde::encryption
