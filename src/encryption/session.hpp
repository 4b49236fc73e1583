#pragma once
// What one run of the application holds about its protection, owned next to the Database by
// whoever opened it: the lock flag, the passphrase check (the stored wrapped data key, or an
// older database's verifier), the data key (as bytes, wiped when replaced and when the session
// ends), failed unlock attempts, the lock-out end, the one-time
// permission to issue the first recovery codes while locked, and whether exports reveal
// protected values. The dispatcher hands it to the commands that declare it.
//
// The state is private: only the named operations below (encryption/lock_state.hpp, defined in
// lock_state.cpp) reach it, each taking the mutex for its own duration only (the export-reveal
// flag, which stands alone, is an atomic). The data key is never handed out as a copy: holders
// share the one key object, which is wiped when the last of them lets it go.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "encryption/crypto.hpp"
#include "support/mutex.hpp"
#include "support/result.hpp"

namespace vellacorde::encryption {

struct FailedAttempt {
  std::uint32_t count = 0;
  std::optional<std::uint64_t> lockout_until;
};

class Session {
public:
  Session() = default;
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

private:
  friend void init_from_settings(Session &session, std::optional<std::string> verifier,
                                 bool locked);
  friend bool is_passphrase_set(const Session &session);
  friend bool is_app_locked(const Session &session);
  friend void set_lock_state(Session &session, bool locked);
  friend bool data_locked(const Session &session, bool passphrase_stored, bool app_lock_enabled);
  friend std::optional<std::string> held_verifier(const Session &session);
  friend void set_held_verifier(Session &session, std::string verifier);
  friend bool unlock_app(Session &session, std::string_view passphrase);
  friend Result<std::string> set_app_passphrase(Session &session, std::string_view passphrase);
  friend void allow_first_recovery_codes(Session &session);
  friend bool first_recovery_codes_allowed(const Session &session);
  friend void first_recovery_codes_issued(Session &session);
  friend FailedAttempt record_failed_attempt(Session &session);
  friend FailedAttempt counted_failed_attempts(const Session &session);
  friend void restore_counted_failed_attempts(Session &session, const FailedAttempt &counted);
  friend void restore_failed_attempts(Session &session, std::uint32_t count);
  friend void reset_failed_attempts(Session &session);
  friend void hold_data_key(Session &session, const DataKey &key);
  friend std::shared_ptr<const DataKey> held_data_key(const Session &session);
  friend bool export_reveal_chosen(const Session &session);
  friend void choose_export_reveal(Session &session, bool reveal);

  mutable support::Mutex mutex_;
  bool is_locked_ GUARDED_BY(mutex_) = true;
  std::optional<std::string> passphrase_hash_ GUARDED_BY(mutex_);
  std::shared_ptr<const DataKey> data_key_ GUARDED_BY(mutex_);
  std::uint32_t failed_attempts_ GUARDED_BY(mutex_) = 0;
  std::optional<std::uint64_t> lockout_until_ GUARDED_BY(mutex_);
  // Set by the first set-up of a passphrase in this session until its recovery codes are
  // issued: the one time codes may be issued while the app is locked.
  bool first_codes_pending_ GUARDED_BY(mutex_) = false;
  // Whether the next exports show protected values in full. False at start, changed only by
  // the set_export_reveal command, never stored, never reset by an export. Read and written on
  // its own, never together with the fields above, so it needs no mutex.
  std::atomic<bool> export_reveal_{false};
};

} // namespace vellacorde::encryption
