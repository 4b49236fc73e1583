/*
 * Keeps the failed unlock count and the lock-out end both in the settings and in the session, and
 * answers from whichever is stricter. A failed passphrase raises the count in both places; a
 * lock-out end that results is then what read_lockout finds and refuse_during_lockout acts on.
 * Settings writes are best effort, so a failed one leaves the session's copy to decide.
 */
#include "encryption/lockout.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "encryption/security_log.hpp"
#include "encryption/settings_store.hpp"
#include "support/best_effort.hpp"
#include "support/time.hpp"

namespace vellacorde::encryption {
namespace {

// A clock before 1970 counts as 0; cast unchanged, a negative time would become a huge one and end
// every lock-out.
std::uint64_t now_seconds() {
  auto now = timeutil::now_unix_seconds();
  return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

} // namespace

LockoutStatus read_lockout(sqlite::Connection &conn, const Session &session) {
  LockoutStatus status;
  status.now = now_seconds();
  const std::uint64_t latest = status.now + kLockoutSeconds;
  if (auto stored = read_setting(conn, keys::kLockoutUntil))
    status.end = parse_u64(*stored);
  // With now at 1,000, a stored end of 9,000 becomes 1,300, so a clock set back cannot stretch the
  // wait beyond kLockoutSeconds.
  if (status.end && *status.end > latest) {
    status.end = latest;
    support::best_effort(write_setting(conn, keys::kLockoutUntil, std::to_string(latest)),
                         "Storing the lock-out end");
  }
  if (auto held = counted_failed_attempts(session).lockout_until;
      held && (!status.end || *held > *status.end)) {
    status.end = std::min(*held, latest);
  }
  return status;
}

std::uint32_t lockout_failure_count(sqlite::Connection &conn, const Session &session) {
  std::uint32_t count = kFailuresBeforeLockout;
  if (auto stored = read_setting(conn, keys::kFailedAttempts))
    count = parse_u32(*stored).value_or(kFailuresBeforeLockout);
  return std::max(count, counted_failed_attempts(session).count);
}

// Both copies must go, since readers take the larger count and later end.
void clear_lockout(sqlite::Connection &conn, Session &session) {
  support::best_effort(delete_setting(conn, keys::kFailedAttempts),
                       "Clearing the failed unlock count");
  support::best_effort(delete_setting(conn, keys::kLockoutUntil), "Clearing the lock-out end");
  reset_failed_attempts(session);
}

Result<FailedAttempt> count_failed_attempt(sqlite::Connection &conn, Session &session,
                                           bool lock_session) {
  std::uint32_t persisted = 0;
  if (auto stored = read_setting(conn, keys::kFailedAttempts))
    persisted = parse_u32(*stored).value_or(0);
  // Read before the attempt is recorded, which may set the flag.
  const bool was_locked = is_app_locked(session);
  // With 2 stored and 0 in memory after a restart, this failure becomes the third.
  restore_failed_attempts(session, std::max(persisted, counted_failed_attempts(session).count));
  FailedAttempt attempt = record_failed_attempt(session);
  if (!lock_session)
    set_lock_state(session, was_locked);
  support::best_effort(write_setting(conn, keys::kFailedAttempts, std::to_string(attempt.count)),
                       "Storing the failed unlock count");
  support::best_effort(log_security_event(conn, "unlock_failed", "app", "app",
                                          fmt::format("Failed unlock attempt {}", attempt.count)),
                       "Recording the failed unlock");
  if (attempt.lockout_until) {
    support::best_effort(
        write_setting(conn, keys::kLockoutUntil, std::to_string(*attempt.lockout_until)),
        "Storing the lock-out end");
  }
  return attempt;
}

Status refuse_during_lockout(sqlite::Connection &conn, const Session &session) {
  auto lockout = read_lockout(conn, session);
  if (lockout.running())
    return fail(kLockoutRefused);
  return {};
}

} // namespace vellacorde::encryption
