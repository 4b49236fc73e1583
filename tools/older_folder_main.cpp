// Test-only: writes DIR/vellacorde.db as the release before the wrapped data key left a data
// folder whose app lock was switched off: the older passphrase verifier, a trust with a
// beneficiary whose e-mail is encrypted under the key derived from the passphrase, and that key
// in the desktop's keyring. Any database already in DIR is replaced. Prints one line of JSON,
// {"codes": [...]}: recovery codes issued for it. The window suites start the app on it. Like
// every process on a data folder it first takes the folder's and the database file's locks: while
// an app or harness still holds either, it prints "Vellacorde is already running", changes
// nothing and exits with status 1.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "db/database.hpp"
#include "dispatch/dispatcher.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/persisted_key.hpp"
#include "shell/credential_store.hpp"
#include "shell/instance.hpp"
#include "startup/setup.hpp"
#include "support/json.hpp"
#include "support/log.hpp"
#include "support_files/older_form.hpp"

using namespace vellacorde;

namespace {

int failed(const std::string &what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  std::string data_dir;
  std::string passphrase;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--data-dir") == 0)
      data_dir = argv[i + 1];
    else if (std::strcmp(argv[i], "--passphrase") == 0)
      passphrase = argv[i + 1];
  }
  if (data_dir.empty() || passphrase.empty()) {
    std::fprintf(stderr, "usage: vellacorde-older-folder --data-dir DIR --passphrase PASSPHRASE\n");
    return 2;
  }
  log::init_from_env();
  // The database is replaced: never under a process that still has it open.
  const std::filesystem::path dir(data_dir);
  std::error_code created;
  std::filesystem::create_directories(dir, created);
  auto folder_lock = shell::lock_data_dir(dir);
  if (!folder_lock)
    return failed("Failed to lock app data dir: " + folder_lock.error().text);
  if (!*folder_lock)
    return failed(shell::kAlreadyRunning);
  auto database_lock = shell::lock_folder_database(dir);
  if (!database_lock)
    return failed(database_lock.error().text);
  shell::install_secret_credential_store();
  for (const char *name : {"vellacorde.db", "vellacorde.db-wal", "vellacorde.db-shm"})
    std::filesystem::remove(std::filesystem::path(data_dir) / name);

  auto database = startup::run_setup([&]() -> Result<std::filesystem::path> { return data_dir; });
  if (!database)
    return failed(database.error().text);
  encryption::Session session;
  std::string key_hex;
  {
    auto guard = db::lock(**database);
    if (!guard)
      return failed(guard.error().text);
    auto &conn = guard->conn();
    key_hex = testing::write_older_form(conn, passphrase).key_hex;
    testing::put_setting(conn, "pii_migration_done", "true");
    testing::put_setting(conn, "app_locked", "false");
    testing::put_setting(conn, "app_lock_enabled", "false");
    auto key = *encryption::DataKey::from_hex(key_hex);
    if (auto saved = encryption::save_persisted_db_key(conn, key); !saved)
      return failed(saved.error().text);
    // The older release, unlocked: its records are written under the older key.
    encryption::hold_data_key(session, key);
    encryption::force_unlock(session);
  }
  auto call = [&](const std::string &command, Json args) -> Result<Json> {
    ASSIGN_OR_RETURN(auto reply,
                     dispatch::dispatch_or_reject(database->get(), session, command, args));
    return Json::parse(reply);
  };
  auto trust = call("create_trust", {{"name", "Older Family Trust"}, {"trustType", "living"}});
  if (!trust)
    return failed(trust.error().text);
  auto beneficiary = call("create_entity", {{"trustId", (*trust)["id"]},
                                            {"entityType", "beneficiary"},
                                            {"name", "Ada Older"},
                                            {"data", {{"email", "ada@example.com"}}}});
  if (!beneficiary)
    return failed(beneficiary.error().text);
  auto codes = call("get_recovery_codes", Json::object());
  if (!codes)
    return failed(codes.error().text);
  std::cout << compact(Json{{"codes", *codes}}) << '\n';
  return 0;
}
