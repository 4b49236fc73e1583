#include "support_files/test_support.hpp"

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
  char *made = ::mkdtemp(pattern.data());
  if (made == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

TestDb::TestDb() {
  // Each test starts as an unlocked process without a passphrase or a held key.
  restart_session(/*locked=*/false);
  encryption::set_credential_store(encryption::make_memory_credential_store());
  auto opened = db::Database::open(path());
  if (!opened)
    throw std::runtime_error("open failed: " + opened.error().text);
  db = std::move(*opened);
}

void TestDb::hold_key(std::string_view key_hex) {
  if (auto key = encryption::DataKey::from_hex(key_hex))
    encryption::hold_data_key(session, *key);
}

void TestDb::restart_session(bool locked) {
  std::lock_guard guard(session.mutex);
  session.is_locked = locked;
  session.passphrase_hash.reset();
  session.data_key.reset();
  session.failed_attempts = 0;
  session.lockout_until.reset();
  session.first_codes_pending = false;
  session.export_reveal = false;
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
  auto statement = db->conn.prepare(sql);
  if (!statement)
    throw std::runtime_error(statement.error().text);
  auto value = sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.int64(0); });
  if (!value)
    throw std::runtime_error(value.error().text);
  return *value;
}

void TestDb::exec(const std::string &sql) {
  auto done = db->conn.exec(sql);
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
