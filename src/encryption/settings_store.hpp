#pragma once
// The lock's keys in the `settings` table. Reads never fail: a missing row, a value that is
// not text or a failed query all count as absent. The passphrase check is the exception: one
// that cannot be read must never pass for "no passphrase", which would offer a first-run
// set-up over data encrypted under the existing one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

namespace keys {
// The older form's passphrase verifier; removed when the database moves to the wrapped key.
inline constexpr const char *kPassphraseHash = "passphrase_hash";
// The wrapped data key, which is also the passphrase check (encryption/data_key_wrap.hpp).
inline constexpr const char *kWrappedDataKey = "wrapped_data_key";
inline constexpr const char *kAppLocked = "app_locked";
inline constexpr const char *kAppLockEnabled = "app_lock_enabled";
inline constexpr const char *kFailedAttempts = "failed_attempts";
inline constexpr const char *kLockoutUntil = "lockout_until";
inline constexpr const char *kInactivityTimeout = "inactivity_timeout";
inline constexpr const char *kPiiMigrationDone = "pii_migration_done";
inline constexpr const char *kLegacyDbKey = "db_encryption_key";
inline constexpr const char *kBackupKey = "backup_key";
// Names this installation (its data folder) in its keyring item; moves with the database.
inline constexpr const char *kInstallationId = "installation_id";
// The data folder the id was made in, by its filesystem's id and inode (db::folder_note;
// earlier releases noted device and inode): a copy of the folder tells by it that the id is
// not its own, and a remount under another device number does not take it for a copy.
inline constexpr const char *kInstallationFolder = "installation_folder";
} // namespace keys

std::optional<std::string> read_setting(sqlite::Connection &conn, std::string_view key);
// The stored passphrase check: the wrapped data key, or in a database of the older form its
// verifier; nullopt when neither row is there; the database layer's error text when the
// settings cannot be read (a damaged table, a database held by another program past the busy
// wait, a value that is not text).
Result<std::optional<std::string>> read_verifier(sqlite::Connection &conn);
Status write_setting(sqlite::Connection &conn, std::string_view key, std::string_view value);
Status delete_setting(sqlite::Connection &conn, std::string_view key);

// A flag is true only when its text is exactly "true".
bool is_true(const std::optional<std::string> &value);
// An optional "+" followed by decimal digits that fit the type; nullopt otherwise.
std::optional<std::uint32_t> parse_u32(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);

// Absent counts as enabled.
bool app_lock_enabled(sqlite::Connection &conn);
// Whether a passphrase is set (a passphrase check of either form is stored); fails as
// read_verifier does.
Result<bool> passphrase_stored(sqlite::Connection &conn);

} // namespace vellacorde::encryption
