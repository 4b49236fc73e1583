#include "lib/dispatcher.hpp"

namespace vellacorde::lib {

// What may run while the app is locked: reading and changing the lock itself, first set-up
// (the passphrase, then the first set of recovery codes) and recovery.
const std::vector<LockedAccess> &allowed_while_locked() {
  static const std::vector<LockedAccess> table = {
      {"ping", WhileLocked::always},
      {"check_lock_status", WhileLocked::always},
      {"has_passphrase", WhileLocked::always},
      {"get_lock_state", WhileLocked::always},
      {"init_lock_state", WhileLocked::always},
      {"unlock_app", WhileLocked::always},
      {"lock_app", WhileLocked::always},
      {"get_app_lock_enabled", WhileLocked::always},
      {"get_inactivity_timeout", WhileLocked::always},
      {"set_export_reveal", WhileLocked::always},
      {"verify_recovery_code", WhileLocked::always},
      {"reset_passphrase_with_recovery", WhileLocked::always},
      {"set_passphrase", WhileLocked::before_passphrase},
      {"get_recovery_codes", WhileLocked::first_recovery_codes},
  };
  return table;
}

} // namespace vellacorde::lib
