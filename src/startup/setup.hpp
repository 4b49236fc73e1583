#pragma once
// The setup step: find the application-data directory, create it, open vellacorde.db there.
// Writes its own log and standard-error lines; the error carries only the text.
#include <filesystem>
#include <functional>
#include <memory>

#include "db/database.hpp"
#include "support/result.hpp"

namespace vellacorde::startup {

// Resolves the application-data directory (base folder joined with the identifier);
// fails with "unknown path" when the per-user folder cannot be determined.
using AppDataDirResolver = std::function<Result<std::filesystem::path>()>;

// Runs once the directory exists and before the database is opened (the caller takes its
// one-instance lock there). Its failure ends the setup with its text, unreported: the caller
// reports it.
using BeforeOpen = std::function<Status(const std::filesystem::path &app_data_dir)>;

Result<std::unique_ptr<db::Database>> run_setup(const AppDataDirResolver &resolve_app_data_dir,
                                                const BeforeOpen &before_open = {});

} // namespace vellacorde::startup
