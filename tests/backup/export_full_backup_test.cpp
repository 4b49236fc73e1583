#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "backup/backup_fixture.hpp"
#include "support/json.hpp"

namespace vellacorde::testing {
namespace {

namespace fs = std::filesystem;

std::string export_to(TestDb &t, const fs::path &path) {
  return t.call("export_full_backup", {{"outputPath", path.string()}});
}

TEST(ExportFullBackup, WritesTheExactDocument) {
  TestDb t;
  insert_small_database(t);
  PinnedClock clock;
  const fs::path out = t.dir.path / "backup.json";

  EXPECT_EQ(export_to(t, out), "\"Backup saved to: " + out.string() + "\"");

  const std::string golden =
      read_text(fs::path(VELLACORDE_SOURCE_DIR) / "tests/fixtures/backup/small_backup.json");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(read_text(out), golden);
  // No document record names a file, so no documents folder is made.
  EXPECT_FALSE(fs::exists(t.dir.path / "documents"));
}

TEST(ExportFullBackup, EmptyDatabaseAndUnreadableClauseConfiguration) {
  TestDb t;
  PinnedClock clock;
  const fs::path out = t.dir.path / "empty.json";
  ASSERT_EQ(export_to(t, out), "\"Backup saved to: " + out.string() + "\"");
  EXPECT_EQ(read_text(out), "{\n  \"app_version\": \"1.0.0\",\n  \"backup_version\": \"1.0\",\n"
                            "  \"exported_at\": \"" +
                                std::string(kPinnedTime) + "\",\n  \"trusts\": []\n}");

  // A configuration that cannot be read as text is left out, not a failure.
  t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES ('t', 'T', 'living', "
         "'x', 'x'); INSERT INTO trust_clause_configs (trust_id, clauses) VALUES ('t', X'00ff');");
  ASSERT_EQ(export_to(t, out), "\"Backup saved to: " + out.string() + "\"");
  EXPECT_TRUE(Json::parse(read_text(out))["trusts"][0]["clause_configs"].is_null());
}

// A value the record kinds do not accept ends the export with the database layer's text,
// before any file or folder is made.
TEST(ExportFullBackup, UnreadableRowsFailTheExport) {
  struct Case {
    const char *setup;
    const char *error;
  };
  const Case cases[] = {
      {"UPDATE trusts SET is_draft = NULL WHERE id = 'trust-b'",
       "Invalid column type Null at index: 9, name: is_draft"},
      {"UPDATE trusts SET name = X'41' WHERE id = 'trust-b'",
       "Invalid column type Blob at index: 1, name: name"},
      {"UPDATE beneficiaries SET is_primary = 4294967296 WHERE id = 'ben-1'",
       "Integer 4294967296 out of range at index 12"},
      {"UPDATE assets SET value = 'lots' WHERE id = 'as-1'",
       "Invalid column type Text at index: 5, name: value"},
      {"UPDATE meeting_minutes SET votes_for = 2.5 WHERE id = 'mm-1'",
       "Invalid column type Real at index: 11, name: votes_for"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.setup);
    TestDb t;
    insert_small_database(t);
    t.exec("UPDATE documents SET file_path = '/nowhere/deed.pdf'");
    t.exec(c.setup);
    const fs::path out = t.dir.path / "backup.json";
    EXPECT_EQ(export_to(t, out), std::string("ERR: ") + c.error);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(t.dir.path / "documents"));
  }
}

struct DocumentFiles : ::testing::Test {
  TestDb t;
  fs::path sources = t.dir.path / "sources";
  fs::path out_dir = t.dir.path / "out";

  void SetUp() override {
    fs::create_directories(sources);
    fs::create_directories(out_dir);
    t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES "
           "('t1', 'One', 'living', 'x', 'x'), ('t2', 'Two', 'living', 'x', 'x')");
  }
  void add_document(const std::string &id, const std::string &trust, const std::string &name,
                    const std::string &path) {
    auto statement = t.conn().prepare(
        "INSERT INTO documents (id, trust_id, name, type, file_path) VALUES (?1, ?2, ?3, 'x', ?4)");
    ASSERT_TRUE(statement.has_value());
    statement->bind_all(id, trust, name, path);
    ASSERT_TRUE(statement->run().has_value());
  }
  // The export's reply and the warning lines it wrote.
  std::pair<std::string, std::string> run_export() {
    ::testing::internal::CaptureStderr();
    std::string reply =
        t.call("export_full_backup", {{"outputPath", (out_dir / "b.json").string()}});
    return {reply, ::testing::internal::GetCapturedStderr()};
  }
};

TEST_F(DocumentFiles, EquallyNamedDocumentsKeepTheirOwnCopies) {
  write_text(sources / "a", "first scan");
  write_text(sources / "b", "second scan");
  write_text(sources / "will", "the will");
  add_document("d1", "t1", "Scan.pdf", (sources / "a").string());
  add_document("d2", "t2", "Scan.pdf", (sources / "b").string());
  add_document("d3", "t2", "Will", (sources / "will").string());

  auto [reply, warnings] = run_export();
  EXPECT_EQ(reply, "\"Backup saved to: " + (out_dir / "b.json").string() + "\"");
  EXPECT_EQ(warnings, "");
  EXPECT_EQ(read_text(out_dir / "documents/Scan.pdf"), "first scan");
  EXPECT_EQ(read_text(out_dir / "documents/Scan (2).pdf"), "second scan");
  EXPECT_EQ(read_text(out_dir / "documents/Will"), "the will");
}

// Copies that cannot or must not be made are warned about and skipped; the export succeeds
// and nothing is written outside the documents folder or through a link in it.
TEST_F(DocumentFiles, UnsafeOrMissingSourcesAreSkippedWithAWarning) {
  write_text(sources / "real", "content");
  ASSERT_EQ(::mkfifo((sources / "fifo").c_str(), 0600), 0);
  fs::create_directories(out_dir / "documents");
  write_text(t.dir.path / "outside", "keep me");
  fs::create_symlink(t.dir.path / "outside", out_dir / "documents/Linked");

  add_document("d1", "t1", "Missing", (sources / "missing").string());
  add_document("d2", "t1", "Relative", "real");
  add_document("d3", "t1", "Fifo", (sources / "fifo").string());
  add_document("d4", "t1", "../escape", (sources / "real").string());
  add_document("d5", "t1", "sub/inner", (sources / "real").string());
  add_document("d6", "t1", "Linked", (sources / "real").string());
  add_document("d7", "t1", "Null", "");

  // A relative path is never looked up in the working directory, even when it would match.
  const fs::path previous = fs::current_path();
  fs::current_path(sources);
  auto [reply, warnings] = run_export();
  fs::current_path(previous);

  EXPECT_EQ(reply, "\"Backup saved to: " + (out_dir / "b.json").string() + "\"");
  const std::string real = (sources / "real").string();
  EXPECT_EQ(warnings,
            "Warning: Document file not found, skipping: " + (sources / "missing").string() +
                "\n"
                "Warning: Could not copy document real: the path is not absolute\n"
                "Warning: Could not copy document " +
                (sources / "fifo").string() +
                ": not a regular file\n"
                "Warning: Could not copy document " +
                real +
                ": the document name is not a plain file name\n"
                "Warning: Could not copy document " +
                real + ": the document name is not a plain file name\n");
  EXPECT_FALSE(fs::exists(out_dir / "escape"));
  EXPECT_FALSE(fs::exists(out_dir / "documents/sub"));
  EXPECT_FALSE(fs::exists(out_dir / "documents/Relative"));
  EXPECT_FALSE(fs::exists(out_dir / "documents/Fifo"));
  // The link was replaced by the copy, not written through.
  EXPECT_FALSE(fs::is_symlink(out_dir / "documents/Linked"));
  EXPECT_EQ(read_text(out_dir / "documents/Linked"), "content");
  EXPECT_EQ(read_text(t.dir.path / "outside"), "keep me");
}

// Copies are never written through a documents folder that is a symbolic link, and a source
// that is one is not followed: each such copy is warned about and skipped. A linked folder
// leaves every document file out, and the reply says how many and why.
TEST_F(DocumentFiles, SymbolicLinksAreNeitherWrittenThroughNorCopied) {
  write_text(sources / "real", "content");
  write_text(t.dir.path / "secret", "secret");
  fs::create_symlink(t.dir.path / "secret", sources / "link");
  add_document("d1", "t1", "Linked source", (sources / "link").string());
  add_document("d2", "t1", "Real", (sources / "real").string());
  const std::string saved = "\"Backup saved to: " + (out_dir / "b.json").string();

  auto [reply, warnings] = run_export();
  EXPECT_EQ(reply, saved + "\"") << "one skipped source leaves the reply as it is";
  EXPECT_EQ(warnings, "Warning: Could not copy document " + (sources / "link").string() +
                          ": the document file is a symbolic link\n");
  EXPECT_FALSE(fs::exists(out_dir / "documents/Linked source"));
  EXPECT_EQ(read_text(out_dir / "documents/Real"), "content");

  fs::remove_all(out_dir / "documents");
  const fs::path elsewhere = t.dir.path / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, out_dir / "documents");
  const std::string two_left_out =
      ". 2 document files were not copied: the documents folder is a symbolic link.\"";
  std::tie(reply, warnings) = run_export();
  EXPECT_EQ(reply, saved + two_left_out);
  EXPECT_EQ(warnings, "Warning: Could not copy document " + (sources / "link").string() +
                          ": the document file is a symbolic link\n"
                          "Warning: Could not copy document " +
                          (sources / "real").string() +
                          ": the documents folder is a symbolic link\n");
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_TRUE(fs::is_symlink(out_dir / "documents"));
  EXPECT_TRUE(fs::exists(out_dir / "b.json")) << "the backup itself is written";

  // A link that points nowhere is not made into a folder either.
  fs::remove(out_dir / "documents");
  fs::create_directory_symlink(t.dir.path / "nowhere", out_dir / "documents");
  std::tie(reply, warnings) = run_export();
  EXPECT_EQ(reply, saved + two_left_out);
  EXPECT_FALSE(fs::exists(t.dir.path / "nowhere"));

  t.exec("DELETE FROM documents WHERE id = 'd1'");
  std::tie(reply, warnings) = run_export();
  EXPECT_EQ(reply,
            saved + ". 1 document file was not copied: the documents folder is a symbolic link.\"");
}

TEST_F(DocumentFiles, FolderThatCannotBeMadeFailsBeforeTheBackupIsWritten) {
  write_text(sources / "a", "x");
  add_document("d1", "t1", "A", (sources / "a").string());
  write_text(out_dir / "documents", "a file in the way");
  write_text(out_dir / "b.json", "old backup");

  auto [reply, warnings] = run_export();
  EXPECT_EQ(reply, "ERR: Not a directory");
  EXPECT_EQ(read_text(out_dir / "b.json"), "old backup");
}

TEST_F(DocumentFiles, RelativeOutputPathIsRepliedAsGiven) {
  write_text(sources / "a", "x");
  add_document("d1", "t1", "A", (sources / "a").string());
  const fs::path previous = fs::current_path();
  fs::current_path(out_dir);
  std::string reply = t.call("export_full_backup", {{"outputPath", "plain.json"}});
  fs::current_path(previous);
  EXPECT_EQ(reply, "\"Backup saved to: plain.json\"");
  EXPECT_TRUE(fs::exists(out_dir / "plain.json"));
  EXPECT_EQ(read_text(out_dir / "documents/A"), "x");
}

} // namespace
} // namespace vellacorde::testing
