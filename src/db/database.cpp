#include "db/database.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <set>
#include <string_view>

#include "db/file_identity.hpp"
#include "db/schema.hpp"
#include "db/seed_templates.hpp"
#include "support/best_effort.hpp"
#include "support/log.hpp"
#include "support/private_files.hpp"
#include "support/time.hpp"

namespace vellacorde::db {
namespace {

// Whether `table` has `column` already, as every start after the one that added it finds.
bool has_column(sqlite::Connection &conn, std::string_view table, std::string_view column) {
  auto query = conn.prepare("SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
  if (!query)
    return false;
  query->bind_all(table, column);
  auto row = query->step();
  return row && *row;
}

// Adds a column unless the table has it; a column already there counts as done.
Status add_column(sqlite::Connection &conn, const ColumnAddition &addition) {
  if (has_column(conn, addition.table, addition.column))
    return {};
  return conn.execute(addition.sql);
}

// Runs one migration statement (or, with `batch`, a script of them).
bool run_migration_statement(sqlite::Connection &conn, std::string_view sql, bool batch) {
  auto done = batch ? conn.exec(sql) : conn.execute(sql);
  return done.has_value();
}

struct Migration {
  int version;
  std::string_view description;
  bool (*apply)(sqlite::Connection &);
};

bool apply_none(sqlite::Connection &) { return true; }

bool apply_3(sqlite::Connection &conn) {
  bool ok = true;
  for (const auto &statement : migration3_statements()) {
    ok = run_migration_statement(conn, statement, false) && ok;
  }
  return ok;
}

bool apply_4(sqlite::Connection &conn) {
  bool ok = true;
  for (std::string_view column : {"address", "city", "state", "zip"}) {
    std::string sql = "ALTER TABLE assets ADD COLUMN " + std::string(column) + " TEXT";
    ok = add_column(conn, {"assets", column, sql}).has_value() && ok;
  }
  return ok;
}

bool apply_5(sqlite::Connection &conn) {
  return add_column(conn,
                    {"trusts", "terms_notarized",
                     "ALTER TABLE trusts ADD COLUMN terms_notarized INTEGER NOT NULL DEFAULT 0"})
      .has_value();
}

bool apply_6(sqlite::Connection &conn) {
  return run_migration_statement(conn, kMigration6Script, true);
}

bool apply_7(sqlite::Connection &conn) {
  return run_migration_statement(conn, migration7_sql(), false);
}

bool apply_8(sqlite::Connection &conn) {
  return add_column(conn, {"amendment_clauses", "is_included_in_terms",
                           "ALTER TABLE amendment_clauses ADD COLUMN is_included_in_terms INTEGER "
                           "NOT NULL DEFAULT 0"})
      .has_value();
}

bool apply_9(sqlite::Connection &conn) {
  return run_migration_statement(conn, migration9_sql(), false);
}

bool apply_10(sqlite::Connection &conn) {
  return run_migration_statement(conn, migration10_sql(), false);
}

bool apply_11(sqlite::Connection &conn) {
  return run_migration_statement(conn, kMigration11Script, true);
}

constexpr Migration kMigrations[] = {
    {2, "Add auto_regenerate column to trusts table", apply_none},
    {3, "Add asset assignment and age-based vesting templates", apply_3},
    {4, "Add address columns to assets table", apply_4},
    {5, "Add terms_notarized column to trusts table", apply_5},
    {6, "Create amendments, amendment_clauses, amendment_signatures, terms_versions tables",
     apply_6},
    {7, "Update beneficiary_designation template to use per-person sentences", apply_7},
    {8, "Add is_included_in_terms to amendment_clauses", apply_8},
    {9, "Add missing asset assignment templates for insurance and other/custom assets", apply_9},
    {10, "Limit spendthrift_clause to special and asset protection trusts", apply_10},
    {11, "Add indexes for reading one trust's audit records, amendments and versions", apply_11},
};

std::int64_t read_single_int(sqlite::Connection &conn, std::string_view sql, bool &ok) {
  ok = false;
  auto statement = conn.prepare(sql);
  if (!statement)
    return 0;
  auto value = sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.int32(0); });
  if (!value)
    return 0;
  ok = true;
  return *value;
}

void seed_when_empty(sqlite::Connection &conn) {
  bool ok = false;
  auto count = read_single_int(conn, "SELECT COUNT(*) FROM templates", ok);
  if (!ok || count == 0)
    support::best_effort(conn.execute(seed_templates_sql()), "Seeding the templates");
}

// Versions recorded in schema_version; empty when the table cannot be read (every migration
// is safe to repeat, so such a file is brought up by running all of them).
std::set<std::int64_t> recorded_versions(sqlite::Connection &conn) {
  std::set<std::int64_t> versions;
  auto statement = conn.prepare("SELECT version FROM schema_version");
  if (!statement)
    return versions;
  while (true) {
    auto row = statement->step();
    if (!row || !*row)
      break;
    if (auto v = statement->int64(0))
      versions.insert(*v);
  }
  return versions;
}

void apply_migrations(sqlite::Connection &conn) {
  // Only the migrations above the highest recorded version run: a file recorded at the last
  // one or beyond (written by a later release) is used as it is. A migration that fails is not
  // recorded and ends the run, so the next start tries it again before any later one.
  auto recorded = recorded_versions(conn);
  const std::int64_t version = recorded.empty() ? 0 : *recorded.rbegin();
  for (const auto &migration : kMigrations) {
    if (migration.version <= version)
      continue;
    if (!migration.apply(conn))
      return;
    auto record =
        conn.prepare("INSERT OR REPLACE INTO schema_version (version, applied_at, description) "
                     "VALUES (?, ?, ?)");
    if (!record)
      continue;
    record->bind_all(static_cast<std::int64_t>(migration.version), timeutil::now_rfc3339(),
                     migration.description);
    support::best_effort(record->run(), "Recording a schema migration");
  }
}

// The database and the files SQLite keeps beside it hold every record: readable by the user
// alone. A new file is created 0600 before SQLite opens it (journals then get the same bits);
// files an earlier start left wider are narrowed. Failing to narrow does not stop the start.
void keep_database_files_private(const std::string &path) {
  if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0)
    return;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, support::kPrivateFileMode);
  if (fd >= 0)
    ::close(fd);
  for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
    if (auto narrowed = support::narrow_mode(path + suffix, support::kPrivateFileMode); !narrowed)
      log::warn("vellacorde_lib::db", "Could not make {}{} private: {}", path, suffix,
                narrowed.error());
  }
}

} // namespace

Result<std::unique_ptr<Database>> Database::open(const std::string &path) {
  if (path.find('\0') != std::string::npos) {
    return fail("nul byte found in provided data at position: " + std::to_string(path.find('\0')));
  }
  keep_database_files_private(path);
  ASSIGN_OR_RETURN(auto conn,
                   sqlite::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                      SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX));
  sqlite3_extended_result_codes(conn.raw(), 1);
  sqlite3_busy_timeout(conn.raw(), 5000);
  // This SQLite build may default foreign keys off; they must hold for every statement.
  RETURN_IF_ERROR(conn.exec("PRAGMA foreign_keys = ON"));

  auto database = std::make_unique<Database>();
  {
    support::MutexLock guard(database->mutex_);
    database->conn_ = std::move(conn);
    auto &c = database->conn_;
    // Another program's file at this path is refused before anything is written to it.
    RETURN_IF_ERROR(check_file_identity(c, path));
    // All of the schema or none of it: a first start killed between two of its tables would
    // otherwise leave a file of some of them, which no later start takes for this program's.
    {
      ASSIGN_OR_RETURN(auto schema, sqlite::Transaction::begin(c, "BEGIN IMMEDIATE"));
      RETURN_IF_ERROR(c.exec(kSchemaScript));
      RETURN_IF_ERROR(schema.commit());
    }
    support::best_effort(mark_file_identity(c), "Marking the database file");
    for (const auto &addition : kTolerantColumnAdditions)
      support::best_effort(add_column(c, addition), "Adding a column");
    seed_when_empty(c);
    apply_migrations(c);
    // Only speed depends on them: a file where they cannot be made still opens.
    if (auto indexed = c.exec(kTrustIdIndexScript); !indexed)
      log::warn("vellacorde_lib::db", "Could not create the trust_id indexes: {}", indexed.error());
  }
  return database;
}

Lock::~Lock() {
  // A command that died by an exception while holding the connection poisons it.
  if (db_ != nullptr && guard_.owns_lock() && std::uncaught_exceptions() > exceptions_) {
    db_->mutex_.assert_held();
    db_->poisoned_ = true;
  }
}

Result<Lock> lock(Database &db) {
  std::unique_lock<support::Mutex> guard(db.mutex_);
  db.mutex_.assert_held();
  if (db.poisoned_)
    return fail(kPoisoned);
  return Lock(db, std::move(guard));
}

} // namespace vellacorde::db
