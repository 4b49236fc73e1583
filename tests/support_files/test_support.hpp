#pragma once
// Shared test helpers: a temporary directory per test and a freshly opened database in it.
#include <filesystem>
#include <memory>
#include <string>

#include "db/database.hpp"
#include "support/json.hpp"

namespace vellacorde::testing {

struct TempDir {
  std::filesystem::path path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
};

// A database file in its own temporary directory, opened through Database::open.
struct TestDb {
  TempDir dir;
  std::unique_ptr<db::Database> db;
  TestDb();
  std::string path() const { return (dir.path / "vellacorde.db").string(); }
  // Dispatches through the real command table; the result text, or "ERR: <text>".
  std::string call(const std::string &command, const Json &args = Json::object());
  Json call_json(const std::string &command, const Json &args = Json::object());
  // Runs a query that gives one integer.
  long long scalar(const std::string &sql);
  void exec(const std::string &sql);
};

} // namespace vellacorde::testing
