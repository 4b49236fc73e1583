#pragma once
// Per-user folders of the application, resolved the XDG way.
#include <filesystem>

#include "support/result.hpp"

namespace vellacorde::shell {

// The XDG data folder ($XDG_DATA_HOME, else $HOME/.local/share) joined with the
// application identifier; "unknown path" when no per-user folder can be determined.
Result<std::filesystem::path> app_data_dir();

} // namespace vellacorde::shell
