#pragma once
// The persisted lock-out: `failed_attempts` and `lockout_until` in `settings` are the counts
// that count, so neither a restart nor a reload of the lock state gives fresh attempts. They
// are bookkeeping: when the database cannot store them (a full disk) the attempt still gets
// its answer, and the counts kept in memory hold the lock-out for this process.
#include <cstdint>
#include <optional>
#include <string>

#include "encryption/lock_state.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

inline constexpr const char *kLockoutRefused =
    "Too many failed attempts. Try again when the lock-out has ended";

struct LockoutStatus {
  // The stored end, when it is a number; never more than the lock-out duration from now
  // (a stored end further ahead, e.g. after the clock was moved back, is pulled in and
  // written back).
  std::optional<std::uint64_t> end;
  std::uint64_t now = 0;
  bool running() const { return end && *end > now; }
  std::uint64_t seconds_left() const { return running() ? *end - now : 0; }
};

// The later of the stored lock-out end and the one held in memory.
LockoutStatus read_lockout(sqlite::Connection &conn, const Session &session);
// The failure count to report during a running lock-out: the larger of the stored count (3
// when it is missing or unreadable) and the one counted in memory.
std::uint32_t lockout_failure_count(sqlite::Connection &conn, const Session &session);

// Clears the stored count and end (errors ignored) and the in-memory count.
void clear_lockout(sqlite::Connection &conn, Session &session);

// Counts one failed passphrase on top of the larger of the persisted and the in-memory count,
// stores the count and, from the third, a lock-out end; a write that fails is logged and the
// count stands in memory. Writes the "unlock_failed" security event. `lock_session` sets the
// lock flag with a lock-out.
Result<FailedAttempt> count_failed_attempt(sqlite::Connection &conn, Session &session,
                                           bool lock_session);

// Fails with kLockoutRefused while a lock-out runs.
Status refuse_during_lockout(sqlite::Connection &conn, const Session &session);

} // namespace vellacorde::encryption
