// An import killed (SIGKILL) between its steps is settled by the next start of the application,
// before any import: killed after its commit, its documents get the copies they name; killed
// before, the staged copies of personal documents are removed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "backup/backup_fixture.hpp"
#include "commands/backup.hpp"
#include "commands/backup_writer.hpp"
#include "db/database.hpp"
#include "services/backup_files.hpp"
#include "startup/setup.hpp"

namespace vellacorde::testing {
namespace {

namespace fs = std::filesystem;
using commands::backup::ImportPoint;

bool is_staged(const std::string &name) { return name.starts_with(services::kTempPrefix); }

// Runs the import of `backup` into the database of `target` in a child process that kills
// itself at `point`; answers whether it died so.
bool import_killed_at(TestDb &target, const fs::path &backup, ImportPoint point) {
  const pid_t child = ::fork();
  if (child == 0) {
    commands::backup::set_import_point_hook_for_tests([point](ImportPoint reached) {
      if (reached == point)
        ::raise(SIGKILL);
    });
    auto database = db::Database::open(target.path());
    if (!database)
      ::_exit(2);
    auto guard = db::lock(**database);
    if (!guard)
      ::_exit(3);
    (void)commands::import_full_backup(guard->conn(), target.session, backup.string(), std::nullopt,
                                       std::nullopt);
    ::_exit(4); // the point was never reached
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// What the next start does: the start-up step opens the data folder and its database.
void start_again(TestDb &target) {
  auto database = startup::run_setup([&]() -> Result<fs::path> { return target.dir.path; });
  ASSERT_TRUE(database) << database.error();
}

struct KilledImport : ::testing::Test {
  TestDb source;
  TestDb target;
  fs::path backup = source.dir.path / "out/backup.json";
  fs::path copies = fs::path(target.path()).parent_path() / "documents";

  void SetUp() override {
    source.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES "
                "('t1', 'Oak', 'living', 'x', 'x')");
    for (const char *name : {"Will.pdf", "Deed.pdf"}) {
      const fs::path file = source.dir.path / name;
      write_text(file, std::string("personal ") + name);
      auto insert = source.conn().prepare("INSERT INTO documents (id, trust_id, name, type, "
                                          "file_path) VALUES (?1, 't1', ?1, 'x', ?2)");
      ASSERT_TRUE(insert);
      insert->bind_all(std::string(name), file.string());
      ASSERT_TRUE(insert->run());
    }
    fs::create_directories(backup.parent_path());
    ASSERT_EQ(source.call("export_full_backup", {{"outputPath", backup.string()}}),
              "\"Backup saved to: " + backup.string() + "\"");
  }
};

TEST_F(KilledImport, KilledAfterItsCommitTheNextStartPutsTheCopiesInPlace) {
  ASSERT_TRUE(import_killed_at(target, backup, ImportPoint::committed));
  // The rows are stored, the copies still under their staged names.
  const auto left = files_in(copies);
  ASSERT_EQ(left.size(), 2u);
  for (const auto &name : left)
    EXPECT_TRUE(is_staged(name)) << name;

  start_again(target);
  auto rows = target.conn().prepare("SELECT name, file_path FROM documents ORDER BY name");
  ASSERT_TRUE(rows);
  int documents = 0;
  while (*rows->step()) {
    ++documents;
    const std::string name = *rows->text(0);
    auto path = rows->optional_text(1);
    ASSERT_TRUE(path && *path) << name;
    EXPECT_EQ(read_text(**path), "personal " + name);
  }
  EXPECT_EQ(documents, 2);
  for (const auto &name : files_in(copies))
    EXPECT_FALSE(is_staged(name)) << name;
}

TEST_F(KilledImport, KilledBeforeItsCommitTheNextStartRemovesTheStagedCopies) {
  write_text(copies.parent_path() / "documents.keep", ""); // a file beside them stays
  ASSERT_TRUE(import_killed_at(target, backup, ImportPoint::copies_staged));
  ASSERT_EQ(files_in(copies).size(), 2u);

  start_again(target);
  EXPECT_EQ(target.scalar("SELECT COUNT(*) FROM documents"), 0);
  EXPECT_EQ(files_in(copies), std::set<std::string>{});
  EXPECT_TRUE(fs::exists(copies.parent_path() / "documents.keep"));
}

// A database file that is a symbolic link lies in another folder: the start settles no
// documents folder but the data folder's own, never the one beside the link's target.
TEST(KilledImportElsewhere, ALinkedDatabaseLeavesTheDocumentsBesideItsTargetAlone) {
  TestDb elsewhere;
  TempDir data;
  elsewhere.db.reset();
  fs::create_symlink(elsewhere.path(), data.path / "vellacorde.db");
  const fs::path staged = elsewhere.dir.path / "documents" / ".vellacorde-staged-Will.pdf";
  fs::create_directories(staged.parent_path());
  write_text(staged, "personal");
  auto database = startup::run_setup([&]() -> Result<fs::path> { return data.path; });
  ASSERT_TRUE(database) << database.error();
  EXPECT_TRUE(fs::exists(staged));
}

} // namespace
} // namespace vellacorde::testing
