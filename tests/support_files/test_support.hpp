#pragma once
// Shared test helpers: a temporary directory per test and a freshly opened database in it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/database.hpp"
#include "encryption/session.hpp"
#include "support/json.hpp"

namespace vellacorde::testing {

struct TempDir {
  std::filesystem::path path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
};

// The data key a test database holds from the start, as 64 hexadecimal digits.
inline constexpr const char *kTestDataKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// What the session of a new test database holds: the data key, as the product does once a
// passphrase has been set and unlocked (protected values are stored encrypted), or no key, as
// before the first passphrase or in a new process not yet unlocked.
enum class StartsWith { data_key, no_key };

// A database file in its own temporary directory, opened through Database::open, with the
// session held next to it. The session starts unlocked, without a passphrase, holding
// kTestDataKey unless the test asks for no key; the process's credential store is a fresh
// in-memory one.
struct TestDb {
  TempDir dir;
  encryption::Session session;
  std::unique_ptr<db::Database> db;
  explicit TestDb(StartsWith start = StartsWith::data_key);
  // Holds a key given as 64 hexadecimal digits (fixtures name their keys so).
  void hold_key(std::string_view key_hex);
  // A fresh session: what a new process holds (locked when `locked`), with no key.
  void restart_session(bool locked);
  std::string path() const { return (dir.path / "vellacorde.db").string(); }
  // The connection guard, as a command takes it.
  db::Lock lock();
  // The connection for a test's own statements: the guard is taken and let go at once (tests
  // run one call at a time), so dispatching in between does not wait on it.
  sqlite::Connection &conn() { return lock().conn(); }
  // What a command that dies by an exception while holding the guard leaves: every later
  // command fails with the poisoned-lock text.
  void poison();
  // Closes and opens the database file again, as a new process would.
  void reopen();
  // Dispatches through the real command table; the result text, or "ERR: <text>".
  std::string call(const std::string &command, const Json &args = Json::object());
  Json call_json(const std::string &command, const Json &args = Json::object());
  // Runs a query that gives one integer.
  long long scalar(const std::string &sql);
  void exec(const std::string &sql);
};

// AES-256-GCM with a key given as 64 hexadecimal digits; nullopt for a key that is not one.
std::optional<std::string> encrypt_with_key_hex(std::string_view key_hex, std::string_view plain);
std::optional<std::string> decrypt_with_key_hex(std::string_view key_hex, std::string_view stored);

} // namespace vellacorde::testing
