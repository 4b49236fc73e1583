#pragma once
// Whole-file writes that never leave a half-written document behind: the bytes
// go to a temporary file in the target's folder, reach the disk, and only then
// replace the target.
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace vellacorde::services {

// On failure the target is as it was before, no temporary file remains, and the
// error is the operating system's text (for example "No such file or
// directory"). A new file gets the permission bits 0666 less the process's
// mask; a replaced file keeps its own.
Status write_file_atomic(const std::string &path, std::string_view bytes);
// As above, but the file always ends up with exactly the permission bits `mode`
// (a replaced file's bits are not kept): for files only the user may read.
Status write_file_atomic(const std::string &path, std::string_view bytes, unsigned mode);
// As write_file_atomic, for files that hold personal data (exports, backups): a new file,
// and the temporary file before it takes the target's place, get 0600 less the process's
// mask, so no other account can read it at any moment. A replaced file keeps its own bits:
// the user may have widened them on purpose.
Status write_private_file_atomic(const std::string &path, std::string_view bytes);

} // namespace vellacorde::services
