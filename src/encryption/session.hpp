#pragma once
// What one run of the application holds about its protection, owned next to the Database by
// whoever opened it: the lock flag, the passphrase verifier, the data key (as bytes, wiped when
// replaced and when the session ends), failed unlock attempts, the lock-out end, the one-time
// permission to issue the first recovery codes while locked, and whether exports reveal
// protected values. The dispatcher hands it to the commands that declare it. Each operation
// (encryption/lock_state.hpp) takes its mutex for its own duration only.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "encryption/crypto.hpp"

namespace vellacorde::encryption {

struct Session {
  mutable std::mutex mutex;
  bool is_locked = true;
  std::optional<std::string> passphrase_hash;
  std::optional<DataKey> data_key;
  std::uint32_t failed_attempts = 0;
  std::optional<std::uint64_t> lockout_until;
  // Set by the first set-up of a passphrase in this session until its recovery codes are
  // issued: the one time codes may be issued while the app is locked.
  bool first_codes_pending = false;
  // Whether the next exports show protected values in full. False at start, changed only by
  // the set_export_reveal command, never stored, never reset by an export.
  bool export_reveal = false;

  Session() = default;
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
};

} // namespace vellacorde::encryption
