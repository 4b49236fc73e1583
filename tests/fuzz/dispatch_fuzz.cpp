// Feeds command sequences to the dispatcher on a fresh in-memory database and checks that the
// database is still sound afterwards.
//
// Input: one command per line, "<name> <JSON arguments>" (the arguments may be missing or
// malformed). A string argument "$N" is replaced by the N-th id seen in an earlier reply of the
// same input, so sequences can reach records they created. Any name is tried; commands that
// reach beyond the database (file paths, the lock state and its credential store) are skipped.
// The seeds include arguments and stored clause configurations nested far deeper than the JSON
// depth limit, so the run starts from inputs that would overflow the stack if they got through.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/database.hpp"
#include "dispatch/dispatcher.hpp"
#include "encryption/credential_store.hpp"
#include "encryption/lock_state.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

using namespace vellacorde;

namespace {

constexpr std::size_t kMaxCommands = 32;
constexpr std::size_t kMaxIds = 64;

bool reaches_outside(std::string_view name) {
  static const std::set<std::string_view> lock_and_recovery = {"check_lock_status",
                                                               "has_passphrase",
                                                               "set_passphrase",
                                                               "unlock_app",
                                                               "lock_app",
                                                               "init_lock_state",
                                                               "get_lock_state",
                                                               "get_app_lock_enabled",
                                                               "set_app_lock_enabled",
                                                               "get_inactivity_timeout",
                                                               "set_inactivity_timeout",
                                                               "change_passphrase",
                                                               "get_recovery_codes",
                                                               "verify_recovery_code",
                                                               "reset_passphrase_with_recovery"};
  if (lock_and_recovery.count(name) != 0)
    return true;
  const auto *command = dispatch::find_command(name);
  if (command == nullptr)
    return false;
  for (const auto &arg : command->args) {
    if (arg.key == "outputPath" || arg.key == "backupPath")
      return true;
  }
  return false;
}

void collect_ids(const Json &reply, std::vector<std::string> &ids, bool top) {
  if (ids.size() >= kMaxIds)
    return;
  if (reply.is_string() && top) {
    ids.push_back(reply.get<std::string>());
  } else if (reply.is_object()) {
    for (const auto &[key, value] : reply.items()) {
      if (key == "id" && value.is_string())
        ids.push_back(value.get<std::string>());
      else
        collect_ids(value, ids, false);
    }
  } else if (reply.is_array()) {
    for (const auto &value : reply)
      collect_ids(value, ids, false);
  }
}

void substitute(Json &value, const std::vector<std::string> &ids) {
  if (value.is_string()) {
    const auto &text = value.get_ref<const std::string &>();
    if (text.size() >= 2 && text[0] == '$' && !ids.empty() &&
        text.find_first_not_of("0123456789", 1) == std::string::npos && text.size() < 10) {
      value = ids[std::stoul(text.substr(1)) % ids.size()];
    }
  } else if (value.is_structured()) {
    for (auto &element : value)
      substitute(element, ids);
  }
}

[[noreturn]] void broken(const char *what, const std::string &detail) {
  std::fprintf(stderr, "database left unsound: %s: %s\n", what, detail.c_str());
  std::abort();
}

void check_sound(db::Database &database) {
  auto lock = db::lock(database);
  if (!lock)
    broken("lock", lock.error().text);
  auto &conn = lock->conn();
  if (conn.in_transaction())
    broken("transaction", "left open");
  auto integrity = conn.prepare("PRAGMA integrity_check");
  if (!integrity)
    broken("integrity_check", integrity.error().text);
  auto row = integrity->step();
  if (!row || !*row)
    broken("integrity_check", "no answer");
  auto verdict = integrity->text(0);
  if (!verdict || *verdict != "ok")
    broken("integrity_check", verdict ? *verdict : verdict.error().text);
  auto keys = conn.prepare("PRAGMA foreign_key_check");
  if (!keys)
    broken("foreign_key_check", keys.error().text);
  auto violation = keys->step();
  if (!violation)
    broken("foreign_key_check", violation.error().text);
  if (*violation) {
    auto table = keys->text(0);
    broken("foreign_key_check", table ? *table : "?");
  }
}

// A fresh database for each input: one opened by Database::open (schema, seeds, migrations,
// connection settings), its contents then replaced by a copy of one opened at start, which is
// quicker than seeding again.
std::unique_ptr<db::Database> fresh_database() {
  static auto pristine = [] {
    auto opened = db::Database::open(":memory:");
    if (!opened)
      broken("open", opened.error().text);
    return std::move(*opened);
  }();
  auto opened = db::Database::open(":memory:");
  if (!opened)
    broken("open", opened.error().text);
  auto database = std::move(*opened);
  auto target = db::lock(*database);
  auto source = db::lock(*pristine);
  if (!target || !source)
    broken("lock", "not available");
  auto &conn = target->conn();
  auto *copy = sqlite3_backup_init(conn.raw(), "main", source->conn().raw(), "main");
  if (copy == nullptr || sqlite3_backup_step(copy, -1) != SQLITE_DONE)
    broken("copy", conn.error_message());
  sqlite3_backup_finish(copy);
  return database;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  log::set_filter("off");
  encryption::set_credential_store(encryption::make_memory_credential_store());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char *>(data), size);
  auto owned = fresh_database();
  auto &database = *owned;
  // Each input is a new run: unlocked, without a passphrase or a held key.
  encryption::Session session;
  encryption::set_lock_state(session, false);

  std::vector<std::string> ids;
  std::size_t commands = 0;
  while (!input.empty() && commands < kMaxCommands) {
    auto end = input.find('\n');
    auto line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    auto space = line.find(' ');
    std::string name(line.substr(0, space));
    if (name.empty() || reaches_outside(name))
      continue;
    ++commands;
    // Arguments are read as the window's bridge reads them: a text beyond the limits is refused
    // there and never dispatched; other malformed text stands for no arguments.
    Json args = Json::object();
    if (space != std::string_view::npos) {
      auto parsed = support::parse_json_checked(line.substr(space + 1));
      if (!parsed && support::is_json_limit(parsed.error()))
        continue;
      if (parsed)
        args = std::move(*parsed);
    }
    substitute(args, ids);
    auto reply = dispatch::dispatch_or_reject(&database, session, name, args);
    if (reply) {
      auto parsed = support::parse_json_checked(*reply);
      if (!parsed)
        broken("reply", parsed.error().text + ": " + reply->substr(0, 200));
      collect_ids(*parsed, ids, true);
    }
  }
  check_sound(database);
  return 0;
}
