#pragma once
// The setup step: find the application-data directory, create it, open vellacorde.db there.
// Writes its own log and standard-error lines; the error carries only the text.
#include <filesystem>
#include <functional>
#include <memory>

#include "db/database.hpp"
#include "support/result.hpp"

namespace vellacorde::lib {

// Resolves the application-data directory (base folder joined with the identifier);
// fails with "unknown path" when the per-user folder cannot be determined.
using AppDataDirResolver = std::function<Result<std::filesystem::path>()>;

Result<std::unique_ptr<db::Database>> run_setup(const AppDataDirResolver &resolve_app_data_dir);

} // namespace vellacorde::lib
