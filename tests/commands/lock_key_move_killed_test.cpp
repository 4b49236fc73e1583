// The move of an older database to the wrapped key, killed (SIGKILL) at each commit of the
// command that runs it (the unlock, or with the lock off the passphrase asked once at start),
// at row changes inside its transaction, and after its re-encryption, its keyring update and
// its commit: the next start finds the data wholly in the older form or wholly in the new one,
// with the lock off opens it with the keyring item it names, and the passphrase then opens it
// and every value reads back, with the lock on or off.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/lock.hpp"
#include "db/database.hpp"
#include "encryption/credential_store.hpp"
#include "encryption/data_key_wrap.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/passphrase_change.hpp"
#include "encryption/persisted_key.hpp"
#include "encryption/protected_rows.hpp"
#include "startup/setup.hpp"
#include "support_files/older_form.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::testing {
namespace {

namespace fs = std::filesystem;
namespace rows = protected_rows;
using encryption::CommitPoint;

constexpr const char *kPassphrase = "first pass 1";

// A keyring kept in a file (replaced whole by a rename), so that what a killed process wrote is
// there for the next one.
encryption::CredentialStore file_keyring(const fs::path &file) {
  auto read = [file] {
    std::ifstream in(file);
    return in ? Json::parse(in) : Json::object();
  };
  auto write = [file](const Json &items) {
    const fs::path next = file.string() + ".next";
    std::ofstream(next) << items.dump();
    fs::rename(next, file);
  };
  encryption::CredentialStore store;
  store.load = [read](std::string_view id) -> Result<std::optional<std::string>> {
    auto items = read();
    auto it = items.find(std::string(id));
    if (it == items.end())
      return std::optional<std::string>();
    return std::optional<std::string>(it->get<std::string>());
  };
  store.save = [read, write](std::string_view id, std::string_view secret,
                             std::string_view) -> Status {
    auto items = read();
    items[std::string(id)] = std::string(secret);
    write(items);
    return {};
  };
  store.list = [read]() -> Result<std::vector<encryption::CredentialItem>> {
    std::vector<encryption::CredentialItem> listed;
    // Held by name: items() refers to the object, which a temporary would not outlive.
    const auto all = read();
    for (const auto &[id, secret] : all.items())
      listed.push_back({id, secret.get<std::string>()});
    return listed;
  };
  return store;
}

// Where the child kills itself: at the n-th commit of the unlock (inside SQLite's commit, before
// it is made durable), at its n-th row change, or at a step of the move.
enum class Kind { commit, row_change, step };
struct Point {
  Kind kind;
  int n = 0;
  CommitPoint step = CommitPoint::reencrypted;
};

int commit_hook(void *count) {
  if (--*static_cast<int *>(count) == 0)
    ::raise(SIGKILL);
  return 0;
}

void update_hook(void *count, int, const char *, const char *, sqlite3_int64) {
  if (--*static_cast<int *>(count) == 0)
    ::raise(SIGKILL);
}

// The lock on (moved by the unlock) or off, moved by the unlock or by the passphrase asked at
// start.
struct Path {
  bool lock_on;
  bool asked_at_start;
};

class KilledMove : public ::testing::TestWithParam<Path> {
protected:
  TestDb t{StartsWith::no_key};
  fs::path keyring_file = t.dir.path / "keyring.json";
  OlderForm older;
  // Per kill: whether the next start found the new form, and whether it opened unlocked.
  std::vector<bool> found_moved;
  std::vector<bool> opened_unlocked;
  bool lock_on() const { return GetParam().lock_on; }
  bool asked_at_start() const { return GetParam().asked_at_start; }
  const char *moving_command() const { return asked_at_start() ? "move_data_key" : "unlock_app"; }

  void SetUp() override {
    encryption::set_credential_store(file_keyring(keyring_file));
    older = write_older_form(t.conn(), kPassphrase);
    rows::seed(t, older.key_hex);
    put_setting(t.conn(), "pii_migration_done", "true");
    if (!lock_on()) {
      put_setting(t.conn(), "app_lock_enabled", "false");
      auto key = *encryption::DataKey::from_hex(older.key_hex);
      ASSERT_TRUE(encryption::save_persisted_db_key(t.conn(), key));
    }
    t.db.reset();
  }

  // Runs the first unlock in a child process that kills itself at `point`; whether it died so.
  bool unlock_killed_at(const Point &point) {
    const pid_t child = ::fork();
    if (child == 0) {
      encryption::set_credential_store(file_keyring(keyring_file));
      auto database = db::Database::open(t.path());
      if (!database)
        ::_exit(2);
      auto guard = db::lock(**database);
      if (!guard)
        ::_exit(3);
      encryption::Session session;
      (void)commands::get_lock_state(guard->conn(), session);
      static int count = 0;
      count = point.n;
      if (point.kind == Kind::commit)
        sqlite3_commit_hook(guard->conn().raw(), commit_hook, &count);
      if (point.kind == Kind::row_change)
        sqlite3_update_hook(guard->conn().raw(), update_hook, &count);
      if (point.kind == Kind::step)
        encryption::set_commit_point_hook_for_tests([step = point.step](CommitPoint reached) {
          if (reached == step)
            ::raise(SIGKILL);
        });
      if (asked_at_start())
        (void)commands::move_data_key(guard->conn(), session, kPassphrase);
      else
        (void)commands::unlock_app(guard->conn(), session, kPassphrase);
      ::_exit(4); // the point was never reached
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSIGNALED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 4);
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  // What the next start finds, before anything is entered: the older form whole, or the new one
  // whole, every value under the key of that form.
  void expect_one_form_whole() {
    auto verifier = stored_setting(t.conn(), "passphrase_hash");
    auto wrap = stored_setting(t.conn(), "wrapped_data_key");
    ASSERT_NE(verifier.has_value(), wrap.has_value());
    found_moved.push_back(wrap.has_value());
    if (verifier) {
      EXPECT_EQ(*verifier, older.verifier);
      EXPECT_TRUE(stored_setting(t.conn(), "backup_key"));
      rows::expect_all_under(t, older.key_hex);
    } else {
      EXPECT_FALSE(stored_setting(t.conn(), "backup_key"));
      auto key = encryption::key_of_passphrase(*wrap, kPassphrase);
      ASSERT_TRUE(key);
      rows::expect_all_under(t, key->to_hex());
    }
  }

  // The next start, as the application makes it; with the lock off the keyring's key opens the
  // data when it is the data's, else the start is locked; then the passphrase opens it.
  void start_again_and_unlock() {
    auto database = startup::run_setup([&]() -> Result<fs::path> { return t.dir.path; });
    ASSERT_TRUE(database) << database.error();
    t.db = std::move(*database);
    t.restart_session(true);
    encryption::set_credential_store(file_keyring(keyring_file));
    expect_one_form_whole();
    auto state = t.call_json("get_lock_state");
    opened_unlocked.push_back(state["is_locked"] == false);
    if (state["is_locked"] == false)
      rows::expect_commands_read_every_value(t);
    // With the lock off, asked again exactly while the move has not committed.
    if (!lock_on()) {
      EXPECT_EQ(t.call("needs_key_move"), found_moved.back() ? "false" : "true");
    }
    ASSERT_EQ(t.call_json(moving_command(), {{"passphrase", kPassphrase}})["success"], true);
    rows::expect_commands_read_every_value(t);
    EXPECT_FALSE(stored_setting(t.conn(), "passphrase_hash"))
        << "moved by this unlock at the latest";
    t.db.reset();
  }

  // Kills at `point` on a fresh copy of the older folder and checks the next start; false once
  // the unlock got past the point without reaching it.
  bool killed_and_recovered(const Point &point) {
    const fs::path pristine = t.dir.path / "pristine";
    if (!fs::exists(pristine)) {
      fs::create_directories(pristine);
      fs::copy_file(t.path(), pristine / "vellacorde.db");
      if (fs::exists(keyring_file))
        fs::copy_file(keyring_file, pristine / "keyring.json");
    }
    fs::copy_file(pristine / "vellacorde.db", t.path(), fs::copy_options::overwrite_existing);
    fs::remove(keyring_file);
    if (fs::exists(pristine / "keyring.json"))
      fs::copy_file(pristine / "keyring.json", keyring_file);
    if (!unlock_killed_at(point))
      return false;
    start_again_and_unlock();
    return true;
  }
};

TEST_P(KilledMove, AtEachCommitOfTheMovingCommand) {
  int n = 1;
  while (killed_and_recovered({Kind::commit, n}) && !HasFailure())
    ++n;
  EXPECT_GT(n, 3) << "the command commits more than twice";
  EXPECT_NE(std::find(found_moved.begin(), found_moved.end(), false), found_moved.end());
  // The unlock commits again after the move; the move asked at start ends with its own commit
  // (killed once it has been made: AfterEachStepOfTheMove).
  EXPECT_EQ(std::find(found_moved.begin(), found_moved.end(), true) != found_moved.end(),
            !asked_at_start());
  EXPECT_EQ(opened_unlocked, std::vector<bool>(opened_unlocked.size(), !lock_on()));
}

TEST_P(KilledMove, AtRowChangesInsideTheMove) {
  for (int n : {1, 3, 8, 20, 35, 50}) {
    SCOPED_TRACE(n);
    if (!killed_and_recovered({Kind::row_change, n}))
      break;
  }
  EXPECT_EQ(opened_unlocked, std::vector<bool>(opened_unlocked.size(), !lock_on()));
}

TEST_P(KilledMove, AfterEachStepOfTheMove) {
  for (auto step : {CommitPoint::reencrypted, CommitPoint::key_saved, CommitPoint::committed}) {
    SCOPED_TRACE(static_cast<int>(step));
    EXPECT_TRUE(killed_and_recovered({Kind::step, 0, step}));
  }
  EXPECT_EQ(found_moved, (std::vector<bool>{false, false, true}));
  // With the lock off the keyring item the installation id names opens the form found, on
  // either side of the commit; with it on every start waits for the passphrase.
  EXPECT_EQ(opened_unlocked, std::vector<bool>(3, !lock_on()));
}

INSTANTIATE_TEST_SUITE_P(LockOnAndOff, KilledMove,
                         ::testing::Values(Path{true, false}, Path{false, false},
                                           Path{false, true}),
                         [](const auto &info) {
                           return std::string(info.param.lock_on ? "LockOn" : "LockOff") +
                                  (info.param.asked_at_start ? "AskedAtStart" : "");
                         });

} // namespace
} // namespace vellacorde::testing
