#pragma once
// The passphrase, lock-state, app-lock setting and passphrase-change commands.
#include <cstdint>
#include <optional>
#include <string>

#include "db/database.hpp"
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

Result<std::string> set_passphrase(db::Database &db, const std::string &passphrase);
Result<UnlockResponse> unlock_app(db::Database &db, const std::string &passphrase);
Result<LockStateResponse> get_lock_state(db::Database &db);
Result<bool> init_lock_state(db::Database &db);
Status lock_app(db::Database &db);
// Whether a passphrase is set: the held verifier, else the stored one.
Result<bool> has_passphrase(db::Database &db);
bool check_lock_status();

Result<bool> get_app_lock_enabled(db::Database &db);
Status set_app_lock_enabled(db::Database &db, bool enabled);
Result<std::uint32_t> get_inactivity_timeout(db::Database &db);
Status set_inactivity_timeout(db::Database &db, std::uint32_t minutes);

Result<std::string> change_passphrase(db::Database &db, const std::string &current_passphrase,
                                      const std::string &new_passphrase);

} // namespace vellacorde::commands
