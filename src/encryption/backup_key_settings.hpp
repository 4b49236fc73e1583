#pragma once
// The wrapped data key the full backup copies. The database keeps its data key only wrapped
// (encryption/data_key_wrap.hpp), and that wrap is what the backup carries. A database of the
// older form not yet moved may hold instead a copy wrapped for backups, in `settings` under
// "backup_key" with the verifier it was made under; the key was derived over that verifier's
// salt, so a copy made under another verifier holds another key and is never used.
#include <optional>

#include "encryption/backup_key.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

// The wrapped data key of this database: its own, or the older form's copy made under the
// stored verifier.
std::optional<WrappedDataKey> current_wrapped_key(sqlite::Connection &conn);

} // namespace vellacorde::encryption
