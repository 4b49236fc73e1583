#pragma once
// The one connection to vellacorde.db, behind one mutex. The command layer takes the lock for
// a command before its function runs and holds it until the function returns; the connection
// is reachable only through that lock (db::Lock), which clang's thread-safety analysis checks.
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "support/mutex.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"
#include "support/thread_annotations.hpp"

namespace vellacorde::db {

inline constexpr const char *kPoisoned = "poisoned lock: another task failed inside";

class Lock;

class Database {
public:
  // Opens or creates the file and brings it to the current schema (tables, column
  // additions, seed templates, migrations). The error is the database's own text.
  static Result<std::unique_ptr<Database>> open(const std::string &path);

private:
  friend class Lock;
  friend Result<Lock> lock(Database &db);
  support::Mutex mutex_;
  sqlite::Connection conn_ GUARDED_BY(mutex_);
  // Set when a command ended by an exception while holding the lock; every later take fails.
  bool poisoned_ GUARDED_BY(mutex_) = false;
};

// Exclusive use of the connection for as long as it lives.
class Lock {
public:
  Lock(Lock &&other) noexcept = default;
  Lock &operator=(Lock &&) = delete;
  Lock(const Lock &) = delete;
  ~Lock();
  sqlite::Connection &conn() {
    db_->mutex_.assert_held(); // held by guard_, which the analysis cannot follow
    return db_->conn_;
  }
  sqlite::Connection *operator->() { return &conn(); }

private:
  friend Result<Lock> lock(Database &db);
  Lock(Database &db, std::unique_lock<support::Mutex> guard)
      : db_(&db), guard_(std::move(guard)), exceptions_(std::uncaught_exceptions()) {}
  Database *db_;
  std::unique_lock<support::Mutex> guard_;
  int exceptions_;
};

// Takes the connection lock; fails with kPoisoned after a command died holding it.
Result<Lock> lock(Database &db);

} // namespace vellacorde::db
