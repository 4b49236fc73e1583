/*
 * Keeps text settings in one SQLite table and turns their text into flags and numbers. Reads share
 * one checked helper that separates a missing row from a failed query. The plain read then folds
 * both into nullopt, while the verifier path passes the failure up to its caller.
 */
#include "encryption/settings_store.hpp"

#include <limits>

namespace vellacorde::encryption {
namespace {

template <class T> std::optional<T> parse_unsigned(std::string_view text) {
  // Just one sign is dropped: "+" alone is then empty and refused, and "++5" fails at its second
  // plus.
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  if (text.empty())
    return std::nullopt;
  T value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    T digit = static_cast<T>(c - '0');
    // Tested before multiplying, since unsigned arithmetic would wrap silently. For 32 bits with
    // value 429496729, digit 5 gives a limit of 429496729 and passes (4294967295); digit 6 gives
    // 429496728 and is refused.
    if (value > (std::numeric_limits<T>::max() - digit) / 10)
      return std::nullopt;
    value = static_cast<T>(value * 10 + digit);
  }
  return value;
}

// The value of `key`: nullopt for a missing row, the database layer's text for a failure.
Result<std::optional<std::string>> read_setting_checked(sqlite::Connection &conn,
                                                        std::string_view key) {
  ASSIGN_OR_RETURN(auto statement, conn.prepare("SELECT value FROM settings WHERE key = ?"));
  statement.bind(1, key);
  ASSIGN_OR_RETURN(auto row, statement.step());
  // No row is a success holding an empty optional, so callers using ASSIGN_OR_RETURN carry on.
  if (!row)
    return std::optional<std::string>();
  ASSIGN_OR_RETURN(auto value, statement.text(0));
  return std::optional<std::string>(std::move(value));
}

} // namespace

std::optional<std::string> read_setting(sqlite::Connection &conn, std::string_view key) {
  auto value = read_setting_checked(conn, key);
  if (!value)
    return std::nullopt;
  return std::move(*value);
}

Result<std::optional<std::string>> read_verifier(sqlite::Connection &conn) {
  ASSIGN_OR_RETURN(auto wrapped, read_setting_checked(conn, keys::kWrappedDataKey));
  // The older row is consulted only after a successful read found no wrapped key; a failed read
  // has already returned.
  if (wrapped)
    return wrapped;
  return read_setting_checked(conn, keys::kPassphraseHash);
}

Status write_setting(sqlite::Connection &conn, std::string_view key, std::string_view value) {
  ASSIGN_OR_RETURN(auto statement,
                   conn.prepare("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"));
  statement.bind_all(key, value);
  auto done = statement.run();
  RETURN_IF_ERROR(done);
  return {};
}

Status delete_setting(sqlite::Connection &conn, std::string_view key) {
  ASSIGN_OR_RETURN(auto statement, conn.prepare("DELETE FROM settings WHERE key = ?"));
  statement.bind(1, key);
  auto done = statement.run();
  RETURN_IF_ERROR(done);
  return {};
}

bool is_true(const std::optional<std::string> &value) { return value && *value == "true"; }

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  return parse_unsigned<std::uint32_t>(text);
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
  return parse_unsigned<std::uint64_t>(text);
}

bool app_lock_enabled(sqlite::Connection &conn) {
  auto value = read_setting(conn, keys::kAppLockEnabled);
  // Unlike is_true, absence gives true here; a stored "1" or "TRUE" gives false.
  return !value || *value == "true";
}

Result<bool> passphrase_stored(sqlite::Connection &conn) {
  ASSIGN_OR_RETURN(auto verifier, read_verifier(conn));
  return verifier.has_value();
}

} // namespace vellacorde::encryption
