#pragma once
// The wrapped data key the full backup copies, kept in `settings` under "backup_key" with the
// verifier it was made under. It can only be made while the passphrase is at hand (setting,
// changing or resetting it, or an unlock); the export has no passphrase. The data key is
// derived over the verifier's salt, so a copy made under another verifier holds another key and
// is never used. Nothing here is new to the database: its verifier and values already let a
// guess be tested at the data key's own cost.
#include <optional>
#include <string_view>

#include "encryption/backup_key.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

Status store_wrapped_key(sqlite::Connection &conn, std::string_view verifier,
                         const WrappedDataKey &wrapped);
// The stored wrapped key when it was made under `verifier`; none otherwise (absent, another
// verifier, or a value that cannot be read).
std::optional<WrappedDataKey> stored_wrapped_key(sqlite::Connection &conn,
                                                 std::string_view verifier);
// The stored wrapped key of the stored verifier.
std::optional<WrappedDataKey> current_wrapped_key(sqlite::Connection &conn);

} // namespace vellacorde::encryption
