#pragma once
// The passphrase, lock-state, app-lock setting and passphrase-change commands.
#include <cstdint>
#include <optional>
#include <string>

#include "db/database.hpp"
#include "encryption/session.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

struct LockStateResponse {
  bool has_passphrase = false;
  bool is_locked = true;
  std::optional<std::uint64_t> lockout_until;
};

struct UnlockResponse {
  bool success = false;
  std::uint32_t failed_attempts = 0;
  std::optional<std::uint64_t> lockout_seconds;
};

OrderedJson to_json(const LockStateResponse &response);
OrderedJson to_json(const UnlockResponse &response);

// The format a new passphrase must have; checked before the connection guard is taken, so
// set_passphrase and change_passphrase expect a passphrase that passed it.
Status check_passphrase_format(const std::string &passphrase);
Result<std::string> set_passphrase(sqlite::Connection &conn, encryption::Session &session,
                                   const std::string &passphrase);
Result<UnlockResponse> unlock_app(sqlite::Connection &conn, encryption::Session &session,
                                  const std::string &passphrase);
// Whether this start opened a database of the older form with the keyring's key (the app lock
// off): its data key is not kept wrapped until the passphrase is entered once (move_data_key).
Result<bool> needs_key_move(sqlite::Connection &conn, const encryption::Session &session);
// Moves such a database to the wrapped key with the passphrase; a wrong one counts toward the
// unlock's lock-out and is answered as the unlock answers it. A database already moved is left
// as it is (success, once the passphrase is right).
Result<UnlockResponse> move_data_key(sqlite::Connection &conn, encryption::Session &session,
                                     const std::string &passphrase);
Result<LockStateResponse> get_lock_state(sqlite::Connection &conn, encryption::Session &session);
Result<bool> init_lock_state(sqlite::Connection &conn, encryption::Session &session);
// Locks the session in memory; lock_app expects it done first, before the connection guard is
// taken, so that the session locks even when the flag cannot be stored.
Status lock_session(encryption::Session &session);
Status lock_app(sqlite::Connection &conn);
// Whether a passphrase is set: the held verifier, else the stored one.
Result<bool> has_passphrase(db::Database &db, const encryption::Session &session);
bool check_lock_status(const encryption::Session &session);

Result<bool> get_app_lock_enabled(sqlite::Connection &conn);
Status set_app_lock_enabled(sqlite::Connection &conn, encryption::Session &session, bool enabled);
Result<std::uint32_t> get_inactivity_timeout(sqlite::Connection &conn);
Status set_inactivity_timeout(sqlite::Connection &conn, std::uint32_t minutes);

Result<std::string> change_passphrase(sqlite::Connection &conn, encryption::Session &session,
                                      const std::string &current_passphrase,
                                      const std::string &new_passphrase);

} // namespace vellacorde::commands
