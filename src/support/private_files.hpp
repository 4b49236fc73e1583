#pragma once
// Keeping the user's files to the user: the data folder, the database and what is exported
// from it hold a family's personal records, so nobody else on the machine may read them.
#include <sys/types.h>

#include <string>

#include "support/result.hpp"

namespace vellacorde::support {

// Permission bits of files and folders that hold personal data.
inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kPrivateDirMode = 0700;

// Takes away from an existing file or folder every permission bit outside `allowed`; bits
// inside stay as they are, so nothing becomes wider than it was. A path that does not exist
// is no error. The error is the system's text.
Status narrow_mode(const std::string &path, mode_t allowed);

} // namespace vellacorde::support
