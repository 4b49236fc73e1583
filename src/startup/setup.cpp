#include "startup/setup.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "commands/backup.hpp"
#include "encryption/persisted_key.hpp"
#include "services/pending_temps.hpp"
#include "support/app_identity.hpp"
#include "support/escape.hpp"
#include "support/log.hpp"
#include "support/private_files.hpp"

namespace vellacorde::startup {
namespace {

constexpr const char *kPendingWritesFolder = "pending-writes";

// A path between double quotes with backslash escapes, as the start-up log shows it.
std::string debug_quoted(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (const char *escape = support::common_escape(c))
      out += escape;
    else if (c < 0x20 || c == 0x7f)
      out += fmt::format("\\u{{{:x}}}", c);
    else
      out.push_back(static_cast<char>(c));
  }
  return out + "\"";
}

void report(const std::string &log_line, const std::string &stderr_line) {
  log::error(support::kLogTarget, "{}", log_line);
  std::fprintf(stderr, "%s\n", stderr_line.c_str());
  std::fflush(stderr);
}

// Missing parents get the usual permissions; the directory itself only its owner's,
// since it holds a family's personal records. A folder an earlier start left wider is
// narrowed; failing to narrow it does not stop the start.
Status create_app_data_dir(const std::filesystem::path &dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) {
    if (auto narrowed = support::narrow_mode(dir.string(), support::kPrivateDirMode); !narrowed)
      log::warn(support::kLogTarget, "Could not make the app data dir private: {}",
                narrowed.error());
    return {};
  }
  auto parent = dir.parent_path();
  if (!parent.empty()) {
    std::filesystem::create_directories(parent, ec);
    if (ec)
      return fail(ec.message());
  }
  if (::mkdir(dir.c_str(), 0700) != 0) {
    int err = errno;
    if (err == EEXIST && std::filesystem::is_directory(dir, ec))
      return {};
    return fail(std::strerror(err));
  }
  return {};
}

} // namespace

Result<std::unique_ptr<db::Database>> run_setup(const AppDataDirResolver &resolve_app_data_dir,
                                                const BeforeOpen &before_open) {
  auto dir = resolve_app_data_dir();
  if (!dir) {
    auto text = fmt::format("Failed to get app data dir: {}", dir.error());
    report(text, text);
    return fail(dir.error().code, text);
  }
  if (auto created = create_app_data_dir(*dir); !created) {
    auto text = fmt::format("Failed to create app data dir: {}", created.error());
    report(text, text);
    return fail(created.error().code, text);
  }
  if (before_open) {
    RETURN_IF_ERROR(before_open(*dir));
  }
  // Temporary files that a killed run left beside its exports and copies; this process alone
  // uses the data folder from here on.
  services::set_pending_temps_dir(*dir / kPendingWritesFolder);
  services::remove_leftover_temps();
  auto path = (*dir / support::kDatabaseFileName).string();
  log::info(support::kLogTarget, "Database path: {}", debug_quoted(path));
  auto database = db::Database::open(path);
  if (!database) {
    auto text = fmt::format("Database initialization failed: {}", database.error());
    report(fmt::format("Failed to initialize database: {}", database.error()), text);
    return fail(database.error().code, text);
  }
  if (auto guard = db::lock(**database)) {
    // Named before any command runs: its keyring item must carry the same name whatever
    // transaction first writes it, and a copy of the data folder must not write the original's.
    if (auto id = encryption::bind_installation_to_folder(guard->conn(), *dir); !id)
      log::warn(support::kLogTarget, "Could not name this installation: {}", id.error());
    // An import killed after its commit left documents naming copies not yet renamed into
    // place, and one killed before it left copies of personal documents that nothing names:
    // both are settled before the first command can read a document.
    commands::settle_killed_import(guard->conn(), *dir);
  }
  log::info(support::kLogTarget, "Vellacorde initialized successfully");
  return std::move(*database);
}

} // namespace vellacorde::startup
