/*
 * Builds what a test runs on: a private directory, a database file in it, and a session holding
 * either a known key or none. The constructor goes from session to key to credential store to
 * database, and tests then send commands through the real dispatcher or run their own SQL on the
 * same connection. Setup, SQL and JSON helpers throw std::runtime_error on failure, while call
 * returns the failure as text.
 */
#include "support_files/test_support.hpp"

#include <new>

#include <gtest/gtest.h>

#include <cstdlib>

#include "dispatch/dispatcher.hpp"
#include "encryption/credential_store.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"

namespace vellacorde::testing {

TempDir::TempDir() {
  // Memory-backed when the machine has it: every commit syncs, and tests commit a lot.
  std::error_code ec;
  auto base = std::filesystem::is_directory("/dev/shm", ec)
                  ? std::filesystem::path("/dev/shm")
                  : std::filesystem::temp_directory_path();
  std::string pattern = (base / "vellacorde-test-XXXXXX").string();
  // mkdtemp replaces the X characters in the buffer it is given, so the pattern has to be a
  // writable string.
  char *made = ::mkdtemp(pattern.data());
  if (made == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path = made;
}

// TestDb declares its directory first, so the database member is destroyed before the directory is
// removed.
TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing out of the destructor.
  std::filesystem::remove_all(path, ec);
}

TestDb::TestDb(StartsWith start) {
  // This comes before hold_key because the rebuilt session would drop a key held earlier.
  restart_session(/*locked=*/false);
  if (start == StartsWith::data_key)
    hold_key(kTestDataKey);
  encryption::set_credential_store(encryption::make_memory_credential_store());
  auto opened = db::Database::open(path());
  if (!opened)
    throw std::runtime_error("open failed: " + opened.error().text);
  db = std::move(*opened);
}

void TestDb::hold_key(std::string_view key_hex) {
  // Text that is not a valid key is ignored, and the session keeps what it held.
  if (auto key = encryption::DataKey::from_hex(key_hex))
    encryption::hold_data_key(session, *key);
}

void TestDb::restart_session(bool locked) {
  // What a new process starts with: a fresh session in the same place, so that the references
  // tests hold to it stay valid. Nothing else uses it meanwhile (tests run one at a time).
  session.~Session();
  new (&session) encryption::Session();
  if (!locked)
    encryption::force_unlock(session);
}

db::Lock TestDb::lock() {
  auto held = db::lock(*db);
  if (!held)
    throw std::runtime_error("connection guard: " + held.error().text);
  return std::move(*held);
}

void TestDb::poison() {
  try {
    // The guard lives inside the try block, so it is destroyed while the exception unwinds, which
    // is what poisons it.
    auto held = lock();
    throw std::runtime_error("a command failed inside");
  } catch (const std::runtime_error &) {
  }
}

void TestDb::reopen() {
  // The old connection is closed before the file is opened again; the session keeps its key and
  // lock state.
  db.reset();
  auto opened = db::Database::open(path());
  if (!opened)
    throw std::runtime_error("open failed: " + opened.error().text);
  db = std::move(*opened);
}

std::string TestDb::call(const std::string &command, const Json &args) {
  auto reply = dispatch::dispatch_or_reject(db.get(), session, command, args);
  return reply ? *reply : "ERR: " + reply.error().text;
}

Json TestDb::call_json(const std::string &command, const Json &args) {
  auto reply = dispatch::dispatch_or_reject(db.get(), session, command, args);
  if (!reply)
    throw std::runtime_error(command + " failed: " + reply.error().text);
  return Json::parse(*reply);
}

long long TestDb::scalar(const std::string &sql) {
  auto statement = conn().prepare(sql);
  if (!statement)
    throw std::runtime_error(statement.error().text);
  auto value = sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.int64(0); });
  if (!value)
    throw std::runtime_error(value.error().text);
  return *value;
}

void TestDb::exec(const std::string &sql) {
  auto done = conn().exec(sql);
  if (!done)
    throw std::runtime_error(done.error().text);
}

std::optional<std::string> encrypt_with_key_hex(std::string_view key_hex, std::string_view plain) {
  auto key = encryption::DataKey::from_hex(key_hex);
  if (!key)
    return std::nullopt;
  return encryption::encrypt_with_key(*key, plain);
}

std::optional<std::string> decrypt_with_key_hex(std::string_view key_hex, std::string_view stored) {
  auto key = encryption::DataKey::from_hex(key_hex);
  if (!key)
    return std::nullopt;
  return encryption::decrypt_with_key(*key, stored);
}

} // namespace vellacorde::testing
