/*
 * Checks what opening a database file does to it: creating and seeding a new one, running the
 * migrations an older one lacks, marking it, refusing files that aren't its own, and narrowing the
 * file modes. Many tests start from a TestDb, which is already current, turn it back by SQL into
 * what an older release or a user left, and go through reopen to have it opened again. Others
 * prepare a file from outside and open it by path in a TempDir. In both, the earlier connection is
 * closed before the file is opened again.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "db/database.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde {
namespace {

using testing::TempDir;
using testing::TestDb;

// Reads one text value for comparison. A query that fails comes back as "ERR: " and the error's
// text, so the test shows the reason instead of crashing on an empty result.
std::string text_of(db::Database &database, const std::string &sql) {
  auto statement = db::lock(database)->conn().prepare(sql);
  EXPECT_TRUE(statement) << statement.error();
  auto value = sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.text(0); });
  return value ? *value : "ERR: " + value.error().text;
}

// The inner query sorts first, because group_concat joins rows in the order it gets them. Over an
// empty table it gives NULL, which is why the value is read as optional and comes back as "".
std::string versions(TestDb &t) {
  auto statement = t.conn().prepare("SELECT group_concat(version, ',') FROM "
                                    "(SELECT version FROM schema_version ORDER BY version)");
  auto value =
      sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.optional_text(0); });
  return value && *value ? **value : "";
}

// The old Database is closed first, so that the new open doesn't meet its connection on the same
// file. It returns void because ASSERT_TRUE can be used only in such functions; after a failed
// open t.db stays empty.
void reopen(TestDb &t) {
  t.db.reset();
  auto opened = db::Database::open(t.path());
  ASSERT_TRUE(opened) << opened.error();
  t.db = std::move(*opened);
}

TEST(Database, FreshFileHasFullSchemaSeedAndMigrations) {
  TestDb t;
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 22);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM templates"), 25);
  EXPECT_EQ(versions(t), "2,3,4,5,6,7,8,9,10,11");
  // The wording after migration, not the seed's own: a file seeded without it has three separate
  // fields here.
  EXPECT_EQ(
      text_of(*t.db, "SELECT required_fields FROM templates WHERE id = 'beneficiary_designation'"),
      "beneficiary_details");
  // Columns added by migrations are present.
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM pragma_table_info('assets') WHERE name IN "
                     "('address','city','state','zip')"),
            4);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM pragma_table_info('trusts') WHERE name = "
                     "'terms_notarized'"),
            1);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM pragma_table_info('amendment_clauses') WHERE name = "
                     "'is_included_in_terms'"),
            1);
  EXPECT_EQ(t.scalar("PRAGMA foreign_keys"), 1);
}

TEST(Database, SecondOpenChangesNothing) {
  TestDb t;
  // applied_at is joined to each version, so a migration run again would show by its new time
  // though the version list is the same.
  auto before =
      text_of(*t.db, "SELECT group_concat(version || applied_at, '|') FROM schema_version");
  reopen(t);
  EXPECT_EQ(text_of(*t.db, "SELECT group_concat(version || applied_at, '|') FROM schema_version"),
            before);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM templates"), 25);
}

// Per-trust reads use an index on trust_id, made again at open where a file lacks it, with no
// schema version of its own.
TEST(Database, RecordTablesAreIndexedByTrust) {
  TestDb t;
  const char *tables[] = {"beneficiaries",    "trustees", "grantors",  "representatives",
                          "trust_protectors", "assets",   "documents", "meeting_minutes"};
  auto check = [&] {
    for (const char *table : tables) {
      SCOPED_TRACE(table);
      EXPECT_EQ(t.scalar(std::string("SELECT COUNT(*) FROM pragma_index_list('") + table +
                         "') AS l JOIN pragma_index_info(l.name) AS i WHERE i.name = 'trust_id'"),
                1);
      // An index may exist and still not be used, so the planner is asked as well. Column 3 of its
      // output is the description, which says SCAN for a full read and USING INDEX for a lookup
      // through one.
      auto explain = t.conn().prepare(std::string("EXPLAIN QUERY PLAN SELECT * FROM ") + table +
                                      " WHERE trust_id = 'x'");
      ASSERT_TRUE(explain);
      std::string plan;
      while (explain->step().value_or(false))
        plan += explain->text(3).value_or("") + "|";
      EXPECT_NE(plan.find("USING INDEX"), std::string::npos) << plan;
    }
  };
  check();
  t.exec("DROP INDEX idx_assets_trust_id; DROP INDEX idx_documents_trust_id");
  const auto versions_before = versions(t);
  reopen(t);
  check();
  EXPECT_EQ(versions(t), versions_before);
}

// Every row of every table, in rowid order, each value with its storage class.
std::string dump_rows(TestDb &t) {
  std::string out;
  // schema_version is left out, as the migration under test adds rows to it.
  auto tables = t.conn().prepare(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'schema_version' "
      "ORDER BY name");
  EXPECT_TRUE(tables);
  while (tables->step().value_or(false)) {
    const std::string table = tables->text(0).value_or("");
    out += table + ":\n";
    auto rows = t.conn().prepare("SELECT * FROM " + table + " ORDER BY rowid");
    EXPECT_TRUE(rows) << table;
    while (rows->step().value_or(false)) {
      for (int i = 0; i < rows->column_count(); ++i) {
        const auto *text = sqlite3_column_text(rows->raw(), i);
        out += std::to_string(rows->column_type(i)) + ":" +
               (text ? reinterpret_cast<const char *>(text) : "") + "|";
      }
      out += "\n";
    }
  }
  return out;
}

std::vector<std::string> index_names(TestDb &t) {
  std::vector<std::string> names;
  auto statement =
      t.conn().prepare("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name");
  EXPECT_TRUE(statement);
  while (statement->step().value_or(false))
    names.push_back(statement->text(0).value_or(""));
  return names;
}

// A file of the release before the read indexes gets them at its next open, with its rows as
// they were; a new file has them from the start.
TEST(Database, FileAtVersionTenGainsTheReadIndexes) {
  TestDb t;
  // origin 'c' picks indexes made by CREATE INDEX and leaves out those behind PRIMARY KEY and
  // UNIQUE. The check makes sure that there is something for the test to take away.
  EXPECT_GT(t.scalar("SELECT COUNT(*) FROM pragma_index_list('audit_logs') WHERE origin = 'c'"), 0);
  const auto trust = t.call_json("create_trust", {{"name", "Older Trust"},
                                                  {"trustType", "living"},
                                                  {"state", "CA"},
                                                  {"effectiveDate", "2026-01-01"}})["id"]
                         .get<std::string>();
  t.call_json("create_entity", {{"entityType", "grantor"},
                                {"trustId", trust},
                                {"name", "Emily Harrington"},
                                {"data", {{"city", "Reno"}}}});
  const auto amendment =
      t.call_json("create_amendment", {{"trustId", trust}, {"name", "First"}})["id"];
  t.call_json("add_amendment_clause", {{"amendmentId", amendment},
                                       {"clauseId", ""},
                                       {"action", "add"},
                                       {"originalText", nullptr},
                                       {"newText", "New wording."},
                                       {"isIncludedInTerms", true}});
  const auto indexes = index_names(t);
  // What the older release left: version 10, without these indexes (its trust_id indexes are
  // made again at every open).
  for (const auto &name : indexes) {
    // rfind at position 0 tests for the prefix. Only named indexes are dropped: those SQLite makes
    // for PRIMARY KEY and UNIQUE can't be.
    if (name.rfind("idx_", 0) == 0)
      t.exec("DROP INDEX " + name);
  }
  t.exec("DELETE FROM schema_version WHERE version > 10");
  ASSERT_EQ(t.scalar("SELECT COUNT(*) FROM pragma_index_list('audit_logs') WHERE origin = 'c'"), 0);
  const auto rows = dump_rows(t);
  reopen(t);
  EXPECT_EQ(versions(t), "2,3,4,5,6,7,8,9,10,11");
  EXPECT_EQ(index_names(t), indexes);
  EXPECT_EQ(dump_rows(t), rows);
}

TEST(Database, FileAtVersionFiveIsBroughtUp) {
  TestDb t;
  // Turn the fresh file into one an older release left at version 5.
  t.exec(R"sql(
    DROP TABLE amendment_signatures; DROP TABLE amendment_clauses; DROP TABLE terms_versions;
    DROP TABLE amendments;
    DELETE FROM schema_version WHERE version > 5;
    DELETE FROM templates WHERE id IN ('asset_assignment_insurance', 'asset_assignment_other');
    UPDATE templates SET default_terms = 'Old wording', required_fields = 'old'
      WHERE id = 'beneficiary_designation';
    UPDATE templates SET default_terms = 'Kept as the user had it' WHERE id = 'trust_declaration';
  )sql");
  reopen(t);
  EXPECT_EQ(versions(t), "2,3,4,5,6,7,8,9,10,11");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 22);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM pragma_table_info('amendment_clauses') WHERE name = "
                     "'is_included_in_terms'"),
            1);
  // A migration replaces this template's wording whatever it held, whereas trust_declaration below
  // keeps the user's.
  EXPECT_EQ(text_of(*t.db, "SELECT default_terms || '/' || required_fields FROM templates WHERE "
                           "id = 'beneficiary_designation'"),
            "{{BENEFICIARY_DETAILS}}/beneficiary_details");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM templates WHERE id IN ('asset_assignment_insurance', "
                     "'asset_assignment_other') AND state_variations IS NULL"),
            2);
  EXPECT_EQ(text_of(*t.db, "SELECT default_terms FROM templates WHERE id = 'trust_declaration'"),
            "Kept as the user had it");
}

// The recorded version decides: a file at the last migration or beyond runs none of them (a
// later release's file is used as it is), however few rows its table holds; below it only the
// migrations above the recorded version run.
TEST(Database, MigrationsFollowTheRecordedVersion) {
  struct Case {
    const char *rows; // schema_version rows left in the file
    const char *after;
    const char *beneficiary_wording;
    const char *spendthrift_types;
  };
  // A file at 12 is past the last migration and runs none. From 10 only 11 runs, so "all" stays,
  // the narrowing being migration 10. A lone 9 leads to 9,10,11: the highest row counts, and the
  // gap below it isn't filled. The last case starts at 6 and so includes the migration that
  // replaces the beneficiary wording, which the files at 9 are past.
  const Case cases[] = {
      {"12", "12", "The user's own wording", "all"},
      {"10", "10,11", "The user's own wording", "all"},
      {"2,3,4,5,6,7,8,9", "2,3,4,5,6,7,8,9,10,11", "The user's own wording",
       "special,asset_protection"},
      {"9", "9,10,11", "The user's own wording", "special,asset_protection"},
      {"2,3,4,5,6", "2,3,4,5,6,7,8,9,10,11", "{{BENEFICIARY_DETAILS}}", "special,asset_protection"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rows);
    TestDb t;
    t.exec("DELETE FROM schema_version");
    std::string rows = c.rows;
    // Takes the list apart at its commas and writes a row for each number. For "2,3" the comma is
    // at 1, so "2" is cut and at becomes 2; then no comma is found, "3" runs to the end, and npos
    // ends the loop.
    for (std::size_t at = 0; at != std::string::npos;) {
      auto comma = rows.find(',', at);
      t.exec("INSERT INTO schema_version (version, applied_at, description) VALUES (" +
             rows.substr(at, comma == std::string::npos ? comma : comma - at) + ", 'then', 'x')");
      at = comma == std::string::npos ? comma : comma + 1;
    }
    t.exec("UPDATE templates SET default_terms = 'The user''s own wording' WHERE id = "
           "'beneficiary_designation'");
    t.exec("UPDATE templates SET trust_type = 'all' WHERE id = 'spendthrift_clause'");
    reopen(t);
    EXPECT_EQ(versions(t), c.after);
    EXPECT_EQ(
        text_of(*t.db, "SELECT default_terms FROM templates WHERE id = 'beneficiary_designation'"),
        c.beneficiary_wording);
    EXPECT_EQ(text_of(*t.db, "SELECT trust_type FROM templates WHERE id = 'spendthrift_clause'"),
              c.spendthrift_types);
  }
}

// The narrowing of "spendthrift_clause" touches only a row that still holds the old seed's
// "all"; a value set since is kept.
TEST(Database, SpendthriftTypesAreNarrowedOnlyWhereTheSeedValueRemains) {
  TestDb t;
  EXPECT_EQ(text_of(*t.db, "SELECT trust_type FROM templates WHERE id = 'spendthrift_clause'"),
            "special,asset_protection");
  for (const char *stored : {"all", "special"}) {
    SCOPED_TRACE(stored);
    // Taking back version 10 makes the narrowing run again at the next open; 11 has to go with it,
    // since the highest version left decides.
    t.exec("DELETE FROM schema_version WHERE version >= 10");
    t.exec(std::string("UPDATE templates SET trust_type = '") + stored +
           "' WHERE id = 'spendthrift_clause'");
    reopen(t);
    EXPECT_EQ(text_of(*t.db, "SELECT trust_type FROM templates WHERE id = 'spendthrift_clause'"),
              std::string(stored) == "all" ? "special,asset_protection" : stored);
    // The other templates that hold "all" must keep it; a migration that didn't name the clause
    // would bring this to 0.
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM templates WHERE trust_type = 'all'"), 22);
  }
}

// Another program's SQLite file at the path is refused before anything is written to it; files
// of this program, new or from a release that did not mark them, are taken and marked.
TEST(Database, AnotherProgramsDatabaseIsRefusedAndLeftAsItWas) {
  TempDir dir;
  const auto path = (dir.path / "vellacorde.db").string();
  {
    auto raw = sqlite::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(raw);
    ASSERT_TRUE(raw->exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); "
                          "INSERT INTO notes (body) VALUES ('someone else''s data')"));
  }
  // Comparing the whole file also catches a change in the header, such as an application_id
  // written before the refusal.
  auto bytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();
  // Its application_id is still 0, like that of an unmarked file of this program, so it's the
  // tables that give it away.
  auto opened = db::Database::open(path);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), path + " is not a Vellacorde database");
  EXPECT_EQ(bytes(), before);

  // Another program's mark refuses the file even when it has tables named like ours.
  {
    auto raw = sqlite::Connection::open(path, SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(raw->exec("CREATE TABLE trusts (id TEXT); CREATE TABLE templates (id TEXT); "
                          "CREATE TABLE settings (key TEXT); PRAGMA application_id = 1234"));
  }
  const std::string marked = bytes();
  opened = db::Database::open(path);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), path + " is not a Vellacorde database");
  EXPECT_EQ(bytes(), marked);
}

// A first start killed before its n-th commit, whichever connection makes it: each connection
// the process opens counts its commits toward the one that ends the process.
int kill_before_commit = 0;
int commits_made = 0;
constexpr int kStartKilled = 3, kStartCompleted = 4, kStartFailed = 5;

int count_commit(void *) {
  // SQLite calls the hook before the commit takes effect. _exit runs no destructors and no exit
  // handlers, so nothing gets rolled back or closed and the files are left as a kill would leave
  // them.
  if (++commits_made == kill_before_commit)
    _exit(kStartKilled);
  return 0;
}

// Has the form of an extension's entry point, so SQLite runs it for each connection it opens; a
// result other than SQLITE_OK would make that open fail.
int watch_commits(sqlite3 *db, char **, const sqlite3_api_routines *) {
  sqlite3_commit_hook(db, count_commit, nullptr);
  return SQLITE_OK;
}

std::int64_t count_of(db::Database &database, const std::string &sql) {
  auto statement = db::lock(database)->conn().prepare(sql);
  EXPECT_TRUE(statement) << statement.error();
  auto value = sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.int64(0); });
  return value ? *value : -1;
}

TEST(Database, AFirstStartKilledAtAnyCommitLeavesAFileTheNextStartOpens) {
  TempDir dir;
  const auto path = dir.path / "vellacorde.db";
  // Each round kills one commit later. If a first start makes 3 commits, rounds 1 to 3 end in a
  // kill and round 4 completes, because its commit never comes; that round is checked too and ends
  // the loop.
  for (int n = 1;; ++n) {
    // Leftovers of the round before are cleared, since a journal beside a new file could be taken
    // for its own. Removing a missing file is no error.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
      std::filesystem::remove(path.string() + suffix);
    // A child process takes the exit, and the counters and the hook are set only in its memory, so
    // the parent's own connections commit undisturbed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      kill_before_commit = n;
      sqlite3_auto_extension(reinterpret_cast<void (*)()>(watch_commits));
      auto opened = db::Database::open(path.string());
      _exit(opened ? kStartCompleted : kStartFailed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int ended = WEXITSTATUS(status);
    ASSERT_TRUE(ended == kStartKilled || ended == kStartCompleted) << "status " << ended;

    auto reopened = db::Database::open(path.string());
    ASSERT_TRUE(reopened) << "killed before commit " << n << ": " << reopened.error();
    EXPECT_EQ(count_of(**reopened, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 22)
        << "killed before commit " << n;
    EXPECT_EQ(count_of(**reopened, "SELECT COUNT(*) FROM templates"), 25)
        << "killed before commit " << n;
    if (ended == kStartCompleted)
      break;
    ASSERT_LT(n, 500) << "the first start never completed";
  }
}

TEST(Database, OwnFilesAreMarkedAndOpenAgain) {
  TestDb t;
  EXPECT_EQ(t.scalar("PRAGMA application_id"), 0x56434C44);
  // A file of a release that did not mark it: known by its tables, then marked.
  t.exec("PRAGMA application_id = 0");
  reopen(t);
  EXPECT_EQ(t.scalar("PRAGMA application_id"), 0x56434C44);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM templates"), 25);
  // An empty file is a new one.
  TempDir dir;
  const auto empty = dir.path / "vellacorde.db";
  std::ofstream(empty).close();
  auto opened = db::Database::open(empty.string());
  ASSERT_TRUE(opened) << opened.error();
}

TEST(Database, EmptiedTemplatesAreSeededAgainWithoutRerunningMigrationSeven) {
  TestDb t;
  t.exec("DELETE FROM templates");
  reopen(t);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM templates"), 25);
  // These are the seed's own fields. Version 7 is still recorded, so the migration that would turn
  // them into "beneficiary_details" doesn't run over the fresh seed.
  EXPECT_EQ(
      text_of(*t.db, "SELECT required_fields FROM templates WHERE id = 'beneficiary_designation'"),
      "beneficiary_name,beneficiary_relationship,beneficiary_percentage");
}

TEST(Database, FailedMigrationIsNotRecordedAndIsRetried) {
  TempDir dir;
  auto path = (dir.path / "vellacorde.db").string();
  {
    // A view in the way makes adding is_included_in_terms fail.
    auto raw = sqlite::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(raw);
    ASSERT_TRUE(raw->exec("CREATE VIEW amendment_clauses AS SELECT 1 AS id"));
  }
  {
    auto first = db::Database::open(path);
    // A failed migration doesn't fail the open; it shows only in the version that's missing below.
    ASSERT_TRUE(first) << first.error();
    auto held = db::lock(**first);
    ASSERT_TRUE(held);
    auto &conn = held->conn();
    auto statement = conn.prepare("SELECT COUNT(*) FROM schema_version WHERE version = 8");
    EXPECT_EQ(*sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.int64(0); }), 0);
    // Clears the obstacle: the view gives way to a table without is_included_in_terms, so the
    // retry has the column to add. The block's end then releases the lock and closes the database
    // before the second open.
    ASSERT_TRUE(conn.exec("DROP VIEW amendment_clauses; CREATE TABLE amendment_clauses (id TEXT "
                          "PRIMARY KEY, amendment_id TEXT NOT NULL, clause_id TEXT NOT NULL, "
                          "action TEXT NOT NULL, original_text TEXT, new_text TEXT, created_at "
                          "TEXT)"));
  }
  auto second = db::Database::open(path);
  ASSERT_TRUE(second) << second.error();
  // Two answers in one number: 1 * 10 + 1 = 11 means version 8 recorded and the column there. 10
  // would be a record without the column, and 1 the column without a record.
  auto statement = db::lock(**second)->conn().prepare(
      "SELECT (SELECT COUNT(*) FROM schema_version WHERE version = 8) * 10 + "
      "(SELECT COUNT(*) FROM pragma_table_info('amendment_clauses') WHERE name = "
      "'is_included_in_terms')");
  EXPECT_EQ(*sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.int64(0); }), 11);
}

TEST(Database, OpenFailuresCarrySqliteText) {
  TempDir dir;
  auto not_db = dir.path / "vellacorde.db";
  {
    std::ofstream out(not_db);
    out << std::string(4096, 'x');
  }
  auto opened = db::Database::open(not_db.string());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "file is not a database");
  // Nothing was written over the file.
  EXPECT_EQ(std::filesystem::file_size(not_db), 4096u);

  auto missing_dir = db::Database::open((dir.path / "missing" / "vellacorde.db").string());
  ASSERT_FALSE(missing_dir);
  EXPECT_EQ(missing_dir.error(), "unable to open database file");

  // The explicit length keeps the NUL. Passed on as a C string the path would end at "a", and
  // another file would be opened.
  auto nul = db::Database::open(std::string("a\0b", 3));
  EXPECT_FALSE(nul);
}

TEST(Database, ForeignKeysAreEnforced) {
  TestDb t;
  auto &conn = t.conn();
  // SQLite leaves foreign keys off by default and sets them per connection, so this also shows
  // that open turns them on.
  auto orphan = conn.execute(
      "INSERT INTO beneficiaries (id, trust_id, name) VALUES ('b1', 'no-such-trust', 'B')");
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error(), "FOREIGN KEY constraint failed");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM beneficiaries"), 0);

  t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES ('t1', 'T', 'living', "
         "'x', 'x'); INSERT INTO grantors (id, trust_id, name) VALUES ('g1', 't1', 'G')");
  auto delete_trust = conn.execute("DELETE FROM trusts WHERE id = 't1'");
  ASSERT_FALSE(delete_trust);
  EXPECT_EQ(delete_trust.error(), "FOREIGN KEY constraint failed");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trusts"), 1);

  // OR IGNORE skips rows that break a UNIQUE, NOT NULL or CHECK rule, but not a foreign key. No
  // trust has the id 'system', so the insert is an error and not a silent skip.
  auto system_audit = conn.execute(
      "INSERT OR IGNORE INTO audit_logs (id, trust_id, action, entity_type, entity_id, timestamp) "
      "VALUES ('a1', 'system', 'unlock_success', 'app', 'app', 'now')");
  EXPECT_FALSE(system_audit);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM audit_logs"), 0);
}

mode_t mode_of(const std::string &path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The database holds every record: no other account may read it, nor the journal SQLite
// writes beside it, under the usual file-creation mask too.
TEST(Database, FilesAreTheUsersAloneUnderTheUsualMask) {
  TempDir dir;
  const std::string path = (dir.path / "vellacorde.db").string();
  // Under 022 a file created with the usual 0666 would come out as 0644, so 0600 can only come
  // from the program. The mask belongs to the whole process and is put back at the end.
  const mode_t saved = ::umask(022);
  {
    auto opened = db::Database::open(path);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(mode_of(path), 0600u);
    auto lock = db::lock(**opened);
    ASSERT_TRUE(lock);
    // The open transaction keeps the journal on disk for the check; SQLite's default journal mode
    // deletes it at commit.
    ASSERT_TRUE(lock->conn().exec("BEGIN; INSERT INTO settings (key, value) VALUES ('k', 'v')"));
    EXPECT_EQ(mode_of(path + "-journal"), 0600u); // while the write is open
    ASSERT_TRUE(lock->conn().exec("COMMIT"));
  }

  // Files an earlier start left readable by others are narrowed; none is widened.
  struct Case {
    const char *suffix;
    mode_t before, after;
  };
  const Case cases[] = {{"", 0644, 0600}, {"-wal", 0666, 0600}, {"-shm", 0640, 0600}};
  for (const auto &c : cases) {
    // Appending creates a missing file but leaves the database's contents alone, which truncating
    // would destroy. The mode is then set by chmod, since the mask would narrow it at creation.
    std::ofstream(path + c.suffix, std::ios::app).flush();
    ASSERT_EQ(::chmod((path + c.suffix).c_str(), c.before), 0);
  }
  {
    auto opened = db::Database::open(path);
    ASSERT_TRUE(opened) << opened.error();
  }
  for (const auto &c : cases)
    EXPECT_EQ(mode_of(path + c.suffix), c.after) << c.suffix;

  ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
  (void)db::Database::open(path); // whether it opens or not, the user's narrower bits stay
  // Setting 0600 outright would widen 0400; bits may only be taken away.
  EXPECT_EQ(mode_of(path), 0400u);
  ::umask(saved);
}

TEST(Database, PoisonedLockRefusesLaterTakers) {
  TestDb t;
  try {
    // The guard is destroyed while the exception passes through, and that is what poisons the
    // lock; a normal release wouldn't.
    auto held = db::lock(*t.db);
    ASSERT_TRUE(held);
    throw std::runtime_error("command failed inside");
  } catch (const std::runtime_error &) {
  }
  auto again = db::lock(*t.db);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "poisoned lock: another task failed inside");
}

} // namespace
} // namespace vellacorde
