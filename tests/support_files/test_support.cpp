#include "support_files/test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "encryption/lock_state.hpp"
#include "dispatch/dispatcher.hpp"

namespace vellacorde::testing {

TempDir::TempDir() {
  // Memory-backed when the machine has it: every commit syncs, and tests commit a lot.
  std::error_code ec;
  auto base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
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
  encryption::reset_protection_for_tests(/*locked=*/false);
  auto opened = db::Database::open(path());
  if (!opened)
    throw std::runtime_error("open failed: " + opened.error().text);
  db = std::move(*opened);
}

std::string TestDb::call(const std::string &command, const Json &args) {
  auto reply = dispatch::dispatch_or_reject(db.get(), command, args);
  return reply ? *reply : "ERR: " + reply.error().text;
}

Json TestDb::call_json(const std::string &command, const Json &args) {
  auto reply = dispatch::dispatch_or_reject(db.get(), command, args);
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

} // namespace vellacorde::testing
