#include "encryption/lockout.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "encryption/security_log.hpp"
#include "encryption/settings_store.hpp"
#include "support/best_effort.hpp"
#include "support/time.hpp"

namespace vellacorde::encryption {
namespace {

std::uint64_t now_seconds() {
  auto now = timeutil::now_unix_seconds();
  return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

} // namespace

LockoutStatus read_lockout(sqlite::Connection &conn) {
  LockoutStatus status;
  status.now = now_seconds();
  if (auto stored = read_setting(conn, keys::kLockoutUntil))
    status.end = parse_u64(*stored);
  if (status.end && *status.end > status.now + kLockoutSeconds) {
    status.end = status.now + kLockoutSeconds;
    if (auto written = write_setting(conn, keys::kLockoutUntil, std::to_string(*status.end));
        !written) {
      status.write_error = written.error().text;
    }
  }
  return status;
}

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
  const bool was_locked = is_app_locked(session);
  restore_failed_attempts(session, persisted);
  FailedAttempt attempt = record_failed_attempt(session);
  if (!lock_session)
    set_lock_state(session, was_locked);
  RETURN_IF_ERROR(write_setting(conn, keys::kFailedAttempts, std::to_string(attempt.count)));
  support::best_effort(log_security_event(conn, "unlock_failed", "app", "app",
                                          fmt::format("Failed unlock attempt {}", attempt.count)),
                       "Recording the failed unlock");
  if (attempt.lockout_until) {
    RETURN_IF_ERROR(
        write_setting(conn, keys::kLockoutUntil, std::to_string(*attempt.lockout_until)));
  }
  return attempt;
}

Status refuse_during_lockout(sqlite::Connection &conn) {
  auto lockout = read_lockout(conn);
  if (lockout.write_error)
    return fail(*lockout.write_error);
  if (lockout.running())
    return fail(kLockoutRefused);
  return {};
}

} // namespace vellacorde::encryption
